#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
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
    std::int64_t Find(std::string_view uidl) const;
    void Add(const std::string& uidl, std::int64_t position);
    // Forgets the entry Find gives.
    void RemoveFirst(const std::string& uidl);

private:
    // The UIDL's bytes, kept in blocks that never move: a mailbox of many thousand
    // messages holds each one once, without a string of its own.
    std::string_view Keep(const std::string& uidl);

    std::vector<std::unique_ptr<char[]>> Blocks;
    std::size_t BlockLeft = 0;
    char* BlockEnd = nullptr;
    // The first position of each UIDL; the later ones of a UIDL listed more than once,
    // in file order.
    std::unordered_map<std::string_view, std::int64_t> First;
    std::unordered_map<std::string_view, std::vector<std::int64_t>> Later;
};
