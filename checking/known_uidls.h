#pragma once
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

class TUidlFile;

// The live entries of an account's UIDL file, read once per session, so that telling a
// new message from a known one costs the same however long the file is. The check
// thread is the file's only writer while it runs and keeps this in step with it.
class TKnownUidls {
public:
    void Load(TUidlFile& file);
    // The position of the first live entry with exactly this UIDL; -1 when none.
    std::int64_t Find(const std::string& uidl) const;
    void Add(const std::string& uidl, std::int64_t position);
    // Forgets the entry Find gives.
    void RemoveFirst(const std::string& uidl);

private:
    // Positions in file order.
    std::unordered_map<std::string, std::vector<std::int64_t>> Positions;
};
