#pragma once
#include "app/file_stream.h"
#include "storage/data_file_header.h"
#include "storage/data_file_record.h"

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <string>

// One lock and one open counter per file class. The lock guards only the open and
// close protocol (counter, validation, rebuild, closed flag). It is re-entrant, as a
// rebuild may open a second object under it (the inbox rebuild opens the UIDL file,
// whose rebuild opens the inbox file). Classes whose rebuilds open each other share
// one state (the inbox and UIDL files, MailFilesState), so that no thread holds one
// class's lock while it waits for another's. Counters are kept per file, so that
// per-account files (inbox, UIDL) count each account on its own.
class TLock {
public:
    void Enter() { Mutex.lock(); }
    void Leave() { Mutex.unlock(); }

private:
    std::recursive_mutex Mutex;
};

struct TFileClassState {
    TLock Lock;
    std::map<std::string, int> OpenCounts;
};

// How a file object opens its file. A reader opens it read-only and takes no part in the
// open protocol: it never creates, marks or rebuilds the file, so that it can look while
// another process holds the home; a missing file reads as empty, and of an unclean file
// it sees the records that scan as whole.
enum class TOpenFor { Writing, Reading };

// An open record file: one read/write stream, the header and a working record.
// File objects are short-lived: made for one operation and destroyed after it.
class TDataFile {
public:
    TDataFile(const std::string& fileName, std::unique_ptr<TDataFileHeader> header,
              std::unique_ptr<TDataFileRecord> record, TOpenFor openFor = TOpenFor::Writing);
    virtual ~TDataFile();
    TDataFile(const TDataFile&) = delete;
    TDataFile& operator=(const TDataFile&) = delete;

    // Reads the header from offset 0; false when the read failed, else its Validate.
    bool ReadHeader(THeaderCheckResult& result);
    // One byte at offset 20, flushed.
    void SetClosedFlag(bool value);
    bool IsEmpty();
    void Flush();
    virtual void Rebuild(THeaderCheckResult& result) = 0;

    bool Created = false;
    const bool Reader;
    std::string FileName;
    TFileStream Stream;
    std::unique_ptr<TDataFileHeader> Header;
    std::unique_ptr<TDataFileRecord> Record;

protected:
    // The open and close protocol; concrete classes call them from their constructor
    // and destructor. The first opener validates the header and rebuilds the file when
    // it fails the check, is older, or when forceRebuild is set.
    void EnterOpenProtocol(TFileClassState& state, bool forceRebuild = false);
    void LeaveOpenProtocol(TFileClassState& state);

    // Replaces the file by the temporary file and opens it again.
    void ReplaceWithTemporary(TFileStream& temporary, const std::string& temporaryName);

    // Called by every write of the framework (and by the replacing of the file): a
    // class that keeps bytes of the file read ahead drops them here.
    virtual void DiscardReadAhead() {}

private:
    TFileClassState* OpenState = nullptr;
};

class TDataFileWithManyRecords : public TDataFile {
public:
    TDataFileWithManyRecords(const std::string& fileName, std::unique_ptr<TManyRecordsDataFileHeader> header,
                             std::unique_ptr<TManyRecordsDataFileRecord> record,
                             TOpenFor openFor = TOpenFor::Writing);

    // Scans: First (or FirstIncludingDeleted); while !AtEnd(): ReadNext, test the
    // stream and IsValid, process, GoToNext; then EndScan.
    void First();
    void FirstIncludingDeleted();
    bool AtEnd() const { return AtEndFlag; }
    void ReadNext(TDataFileRecord& record);
    void GoToNext();
    void EndScan() {}

    void Append(TDataFileRecord& record);
    // The records one after another, with one update of the record count.
    void Append(std::span<TDataFileRecord* const> records);
    // Marks the record that starts at the current position deleted.
    void DeleteCurrent();
    void SetStatusAt(std::uint8_t status, std::int64_t position);

    std::uint32_t ReadRecordCount();
    std::uint32_t ReadDeletedCount();
    bool NeedsCompacting();
    void Compact();

    // Keeps the live records in order and drops everything from the first unreadable one.
    void Rebuild(THeaderCheckResult& result) override;
    virtual void FindNext();

    double CompactRatio = 0.2;

protected:
    // Which records a scan stops at; the inbox and filters files widen it.
    virtual bool AcceptScanRecord(const TManyRecordsDataFileRecord& record) const;
    // The rebuild with a chosen new header and a change to each kept record.
    void RebuildWith(std::unique_ptr<TManyRecordsDataFileHeader> header,
                     const std::function<void(TDataFileRecord&)>& change);

    TManyRecordsDataFileHeader& ManyHeader() { return static_cast<TManyRecordsDataFileHeader&>(*Header); }

    std::unique_ptr<TManyRecordsDataFileRecord> ScanRecord;
    std::int64_t NextPosition = 0;
    bool AtEndFlag = false;
    bool IncludeDeleted = false;

private:
    std::uint32_t ReadCountAt(std::int64_t offset);
    void WriteCountAt(std::int64_t offset, std::uint32_t value);
};

class TRandomDataFile : public TDataFileWithManyRecords {
public:
    TRandomDataFile(const std::string& fileName, std::unique_ptr<TManyRecordsDataFileHeader> header,
                    std::unique_ptr<TRandomDataFileRecord> record, TOpenFor openFor = TOpenFor::Writing);

    // The next free identifier: largest + 1, else the first gap from MinId.
    bool NewId(std::int32_t& id);
    bool Add(TRandomDataFileRecord& record);
    bool FindById(TRandomDataFileRecord& record, std::int32_t id);
    bool ReplaceById(TRandomDataFileRecord& record, std::int32_t id);
    bool DeleteById(std::int32_t id);
    std::int64_t PositionOfId(std::int32_t id);

protected:
    TRandomDataFileRecord& RandomRecord() { return static_cast<TRandomDataFileRecord&>(*Record); }
};

class TSequentialDataFile : public TDataFileWithManyRecords {
public:
    using TDataFileWithManyRecords::TDataFileWithManyRecords;

    void ReadAt(TDataFileRecord& record, std::int64_t position);
    // The caller guarantees that the new record has the old one's length.
    void WriteAt(TDataFileRecord& record, std::int64_t position);
    void DeleteAt(std::int64_t position);
};

class TDataFileWithSingleRecord : public TDataFile {
public:
    // Writes the default record when the file was new.
    TDataFileWithSingleRecord(const std::string& fileName, std::unique_ptr<TDataFileHeader> header,
                              std::unique_ptr<TSingleRecordDataFileRecord> record);

    void ReadRecord(TDataFileRecord& record);
    void WriteRecord(TDataFileRecord& record);
    void Reset();
    void Rebuild(THeaderCheckResult& result) override;
};
