#pragma once
#include "storage/data_file.h"
#include "storage/uidl_record.h"

#include <cstdint>
#include <functional>
#include <string>

// Header of a UIDL file: the common many-records header alone (HeaderSize 29).
class TUidlFileHeader : public TManyRecordsDataFileHeader {
public:
    TUidlFileHeader();
    std::unique_ptr<TDataFileHeader> Clone() const override;
};

// Data/Mail/Uidl<N>.dat: the UIDLs of the messages of one account that the program
// has handled, so that a check tells new messages from known ones.
class TUidlFile : public TSequentialDataFile {
public:
    // With rebuildRequest the first opener rebuilds the file (pruning it against the
    // inbox file); while another object holds the file the request has no effect.
    explicit TUidlFile(std::int32_t accountId, bool rebuildRequest = false);

    std::int32_t AccountId() const { return Account; }

    // The position of the first live record with exactly this UIDL; -1 when none.
    std::int64_t FindUidl(const std::string& uidl);
    // Every live record in file order, as a scan finds them, read in large pieces: a
    // scan seeks and reads for every record.
    void ReadLive(const std::function<void(const TUidlRecord& record)>& each);
    // Leaves the header alone; takes no lock (the account's check thread calls it
    // while no one else reads the file).
    void Clear();

    // Keeps only the UIDLs whose messages are still in the account's inbox or deleted
    // folder, in their order; also what Compact runs.
    void Rebuild(THeaderCheckResult& result) override;

private:
    std::int32_t Account;
};
