/*
 * Implements the data-file layers: a file with a header that is opened, created and replaced as a
 * whole; files of many marked records scanned in order; Id-keyed lookups on top of that;
 * position-based access; and a file holding one record after its header. A writer that opens a
 * file raises a per-name count in a shared TFileClassState. The first writer of an existing file
 * validates the header and rebuilds on failure; every writer clears the closed-cleanly byte, and
 * the last one to leave sets it again. A scan is First or FirstIncludingDeleted, then ReadNext and
 * GoToNext while not AtEnd, then EndScan. FindNext looks ahead with a separate scan record. A
 * rebuild copies accepted records into a temporary file under a fresh header and then swaps it in.
 */
#include "storage/data_file.h"

#include "app/open_with_retry.h"
#include "app/utilities.h"

#include <cstdio>
#include <filesystem>
#include <limits>
#include <set>

namespace fs = std::filesystem;

TDataFile::TDataFile(const std::string& fileName, std::unique_ptr<TDataFileHeader> header,
                     std::unique_ptr<TDataFileRecord> record, TOpenFor openFor)
    : Reader(openFor == TOpenFor::Reading), FileName(fileName), Header(std::move(header)), Record(std::move(record))
{
    std::error_code ec;
    // A reader never creates or repairs the file; when the file is missing, Stream stays unopened.
    if (Reader) {
        if (fs::exists(FileName, ec))
            OpenWithRetry(Stream, FileName, TFileStream::TMode::Read);
        return;
    }
    // A rebuild interrupted after the old file was deleted left only the new one.
    std::string temporary = TempFileName(FileName, false);
    if (!fs::exists(FileName, ec) && fs::exists(temporary, ec))
        fs::rename(temporary, FileName, ec);
    if (!fs::exists(FileName, ec)) {
        CreateEmptyFile(FileName);
        Created = true;
    }
    OpenWithRetry(Stream, FileName, TFileStream::TMode::ReadWrite);
    // A new file gets its header at once; closing and reopening writes it out before the file is
    // used.
    if (Created) {
        Header->Write(Stream);
        Stream.Close();
        OpenWithRetry(Stream, FileName, TFileStream::TMode::ReadWrite);
    }
}

TDataFile::~TDataFile()
{
    // OpenState is set only after EnterOpenProtocol succeeded, so readers and failed opens leave
    // no count behind.
    if (OpenState)
        LeaveOpenProtocol(*OpenState);
}

bool TDataFile::ReadHeader(THeaderCheckResult& result)
{
    Stream.ClearState();
    Header->Read(Stream);
    if (!Stream.Good())
        return false;
    // Validate fills result, e.g. OlderVersion or WrongSignature, which EnterOpenProtocol and
    // Rebuild act on.
    return Header->Validate(result);
}

void TDataFile::SetClosedFlag(bool value)
{
    Stream.ClearState();
    Stream.Seek(TDataFileHeader::kClosedCleanlyOffset);
    Stream.WriteU8(value ? 1 : 0);
    // Flushed at once so that after a crash the file on disk still shows 0, not cleanly closed.
    Stream.Flush();
}

bool TDataFile::IsEmpty()
{
    Stream.ClearState();
    // True when the file is no longer than its header, i.e. holds no record bytes at all.
    return Stream.SeekEnd() <= Header->HeaderSize;
}

void TDataFile::Flush()
{
    Stream.Flush();
}

void TDataFile::EnterOpenProtocol(TFileClassState& state, bool forceRebuild)
{
    if (Reader)
        return;
    state.Lock.Enter();
    // The reference stays valid while the lock is held; the count includes this opener.
    int& count = ++state.OpenCounts[FileName];
    try {
        // A file created by this constructor already has a fresh header, so only an existing file
        // opened first by a writer is checked.
        if (count == 1 && !Created) {
            THeaderCheckResult result{};
            if (!ReadHeader(result) || result.OlderVersion || forceRebuild)
                Rebuild(result);
        }
        SetClosedFlag(false);
    } catch (...) {
        // The count is undone and the lock released before rethrowing, so later opens are not
        // blocked and a failed open does not count.
        if (--count == 0)
            state.OpenCounts.erase(FileName);
        state.Lock.Leave();
        throw;
    }
    OpenState = &state;
    state.Lock.Leave();
}

void TDataFile::LeaveOpenProtocol(TFileClassState& state)
{
    state.Lock.Enter();
    auto it = state.OpenCounts.find(FileName);
    // Only the last writer to leave sets the closed-cleanly flag; a name missing from the map
    // changes nothing.
    if (it != state.OpenCounts.end() && --it->second <= 0) {
        SetClosedFlag(true);
        state.OpenCounts.erase(it);
    }
    OpenState = nullptr;
    state.Lock.Leave();
}

void TDataFile::ReplaceWithTemporary(TFileStream& temporary, const std::string& temporaryName)
{
    DiscardReadAhead();
    temporary.Close();
    // Both streams are closed first: closing the temporary writes it out, and its Good state then
    // reports any write error.
    Stream.Close();
    // A crash before the new file is whole on disk must leave the old one in place.
    const bool written = temporary.Good() && ReplaceFileDurably(temporaryName, FileName);
    // On failure the temporary is removed and the original file, left in place, is reopened below.
    if (!written) {
        std::error_code ec;
        fs::remove(temporaryName, ec);
    }
    OpenWithRetry(Stream, FileName, TFileStream::TMode::ReadWrite);
}

// --- many records ---

TDataFileWithManyRecords::TDataFileWithManyRecords(const std::string& fileName,
                                                   std::unique_ptr<TManyRecordsDataFileHeader> header,
                                                   std::unique_ptr<TManyRecordsDataFileRecord> record,
                                                   TOpenFor openFor)
    : TDataFile(fileName, std::move(header), std::move(record), openFor)
{
    // A separate record for FindNext's look-ahead, so scanning ahead does not overwrite the record
    // the caller reads into.
    std::unique_ptr<TDataFileRecord> scan = Record->Clone();
    ScanRecord.reset(static_cast<TManyRecordsDataFileRecord*>(scan.release()));
}

void TDataFileWithManyRecords::First()
{
    IncludeDeleted = false;
    Stream.ClearState();
    Stream.Seek(Header->HeaderSize);
    FindNext();
}

void TDataFileWithManyRecords::FirstIncludingDeleted()
{
    IncludeDeleted = true;
    Stream.ClearState();
    Stream.Seek(Header->HeaderSize);
    FindNext();
}

void TDataFileWithManyRecords::ReadNext(TDataFileRecord& record)
{
    // FindNext runs right after the read, so AtEnd and NextPosition already describe the record
    // after this one.
    record.Read(Stream);
    FindNext();
}

void TDataFileWithManyRecords::GoToNext()
{
    // Returns to the record FindNext found, even if the caller wrote or moved the stream after
    // ReadNext.
    if (!AtEndFlag)
        Stream.Seek(NextPosition);
}

bool TDataFileWithManyRecords::AcceptScanRecord(const TManyRecordsDataFileRecord& record) const
{
    return record.IsValid() && (IncludeDeleted || record.Status != TManyRecordsDataFileRecord::kDeleted);
}

void TDataFileWithManyRecords::FindNext()
{
    // A failed read ends the scan at once, dropping any records after it.
    if (!Stream.Good()) {
        AtEndFlag = true;
        return;
    }
    std::int64_t p = Stream.Position();
    std::int64_t size = Stream.SeekEnd();
    if (p == size) {
        AtEndFlag = true;
        NextPosition = size;
        // Seeking to the end may leave the stream in a failed state, which must not carry into
        // later reads.
        Stream.ClearState();
        return;
    }
    Stream.Seek(p);
    bool found = false;
    std::int64_t q = p;
    for (;;) {
        q = Stream.Position();
        ScanRecord->Skip(Stream);
        // A record reaching past the end of the file is truncated and ends the scan; invalid or
        // deleted records are skipped and scanning goes on.
        if (!Stream.Good() || Stream.Position() > size)
            break;
        if (AcceptScanRecord(*ScanRecord)) {
            // Moves back to the start of the accepted record, so the next read starts exactly
            // there.
            Stream.Seek(q);
            found = true;
            break;
        }
    }
    if (found) {
        NextPosition = q;
        AtEndFlag = false;
    } else {
        AtEndFlag = true;
    }
    Stream.ClearState();
}

std::uint32_t TDataFileWithManyRecords::ReadCountAt(std::int64_t offset)
{
    // Does not clear the stream state; the callers do that first.
    Stream.Seek(offset);
    return Stream.ReadU32();
}

void TDataFileWithManyRecords::WriteCountAt(std::int64_t offset, std::uint32_t value)
{
    Stream.Seek(offset);
    Stream.WriteU32(value);
}

std::uint32_t TDataFileWithManyRecords::ReadRecordCount()
{
    Stream.ClearState();
    return ReadCountAt(TManyRecordsDataFileHeader::kRecordCountOffset);
}

std::uint32_t TDataFileWithManyRecords::ReadDeletedCount()
{
    Stream.ClearState();
    return ReadCountAt(TManyRecordsDataFileHeader::kDeletedCountOffset);
}

void TDataFileWithManyRecords::Append(TDataFileRecord& record)
{
    TDataFileRecord* const records[] = {&record};
    Append(records);
}

void TDataFileWithManyRecords::Append(std::span<TDataFileRecord* const> records)
{
    if (records.empty())
        return;
    DiscardReadAhead();
    Stream.ClearState();
    // Records always go at the end; the count is raised by the number written, in one header
    // update.
    Stream.SeekEnd();
    // Each record with one write; the next one follows where it ended.
    for (TDataFileRecord* record : records) {
        Stream.BeginWrite();
        record->Write(Stream);
        Stream.EndWrite();
    }
    std::uint32_t count = ReadCountAt(TManyRecordsDataFileHeader::kRecordCountOffset);
    WriteCountAt(TManyRecordsDataFileHeader::kRecordCountOffset, count + static_cast<std::uint32_t>(records.size()));
}

void TDataFileWithManyRecords::DeleteCurrent()
{
    DiscardReadAhead();
    // The stream must stand at the record's start; byte 2 after the two-byte begin mark is the
    // status. The record stays in the file until a rebuild drops it.
    std::int64_t start = Stream.Position();
    Stream.Seek(start + 2);
    Stream.WriteU8(TManyRecordsDataFileRecord::kDeleted);
    std::uint32_t deleted = ReadCountAt(TManyRecordsDataFileHeader::kDeletedCountOffset);
    WriteCountAt(TManyRecordsDataFileHeader::kDeletedCountOffset, deleted + 1);
}

void TDataFileWithManyRecords::SetStatusAt(std::uint8_t status, std::int64_t position)
{
    DiscardReadAhead();
    Stream.ClearState();
    Stream.Seek(position + 2);
    // Changes only the status byte; neither count is adjusted.
    Stream.WriteU8(status);
}

bool TDataFileWithManyRecords::NeedsCompacting()
{
    std::uint32_t records = ReadRecordCount();
    std::uint32_t deleted = ReadDeletedCount();
    // Example: 8 records with 2 deleted give 0.25, so compaction is due when CompactRatio is 0.25
    // or less. An empty count gives false and avoids dividing by zero.
    return records != 0 && static_cast<double>(deleted) / static_cast<double>(records) >= CompactRatio;
}

void TDataFileWithManyRecords::Compact()
{
    THeaderCheckResult result{};
    Rebuild(result);
}

void TDataFileWithManyRecords::Rebuild(THeaderCheckResult&)
{
    // The header is a fresh clone, so header fields beyond the counts return to their defaults.
    std::unique_ptr<TDataFileHeader> h = Header->Clone();
    RebuildWith(std::unique_ptr<TManyRecordsDataFileHeader>(static_cast<TManyRecordsDataFileHeader*>(h.release())),
                nullptr);
}

void TDataFileWithManyRecords::RebuildWith(std::unique_ptr<TManyRecordsDataFileHeader> header,
                                           const std::function<void(TDataFileRecord&)>& change)
{
    std::string temporaryName = TempFileName(FileName, true);
    TFileStream temporary;
    OpenWithRetry(temporary, temporaryName, TFileStream::TMode::CreateTruncate);
    header->Write(temporary);
    std::uint32_t count = 0;
    // Starts with First, so deleted records are not copied; change lets a caller alter each record
    // as it goes into the new file.
    First();
    while (!AtEnd()) {
        ReadNext(*Record);
        if (!Stream.Good() || !Record->IsValid())
            break;
        if (change)
            change(*Record);
        Record->Write(temporary);
        ++count;
        GoToNext();
    }
    EndScan();
    header->RecordCount = count;
    // The new file has no deleted records, so only the copied ones are counted.
    header->DeletedCount = 0;
    header->Write(temporary);
    ReplaceWithTemporary(temporary, temporaryName);
}

// --- random ---

TRandomDataFile::TRandomDataFile(const std::string& fileName, std::unique_ptr<TManyRecordsDataFileHeader> header,
                                 std::unique_ptr<TRandomDataFileRecord> record, TOpenFor openFor)
    : TDataFileWithManyRecords(fileName, std::move(header), std::move(record), openFor)
{
}

bool TRandomDataFile::NewId(std::int32_t& id)
{
    TRandomDataFileRecord& r = RandomRecord();
    const std::int32_t minId = r.MinId;
    std::set<std::int32_t> ids;
    std::int32_t largest = minId;
    bool any = false;
    // Deleted records count too, so a number still present in the file is never handed out again.
    FirstIncludingDeleted();
    while (!AtEnd()) {
        ReadNext(r);
        if (Stream.Good() && r.IsValid()) {
            any = true;
            ids.insert(r.Id);
            if (r.Id > largest)
                largest = r.Id;
        }
        GoToNext();
    }
    EndScan();
    if (!any) {
        id = minId;
        return true;
    }
    // Example: Ids 1, 2 and 5 give 6; only when the largest is already the maximum are gaps
    // searched, lowest first.
    if (largest < std::numeric_limits<std::int32_t>::max()) {
        id = largest + 1;
        return true;
    }
    for (std::int32_t candidate = minId; candidate < std::numeric_limits<std::int32_t>::max(); ++candidate) {
        if (!ids.count(candidate)) {
            id = candidate;
            return true;
        }
    }
    // False when every number from MinId below the maximum is taken.
    return false;
}

bool TRandomDataFile::Add(TRandomDataFileRecord& record)
{
    std::int32_t id;
    if (!NewId(id))
        return false;
    // Any Id the caller set is replaced.
    record.Id = id;
    Append(record);
    return Stream.Good();
}

bool TRandomDataFile::FindById(TRandomDataFileRecord& record, std::int32_t id)
{
    // Deleted records are skipped, since the scan starts with First.
    First();
    while (!AtEnd()) {
        ReadNext(record);
        if (Stream.Good() && record.IsValid() && record.Id == id) {
            EndScan();
            return true;
        }
        GoToNext();
    }
    EndScan();
    return false;
}

std::int64_t TRandomDataFile::PositionOfId(std::int32_t id)
{
    TRandomDataFileRecord& r = RandomRecord();
    First();
    while (!AtEnd()) {
        // The start is read before ReadNext moves past the record.
        std::int64_t start = Stream.Position();
        ReadNext(r);
        if (Stream.Good() && r.IsValid() && r.Id == id) {
            EndScan();
            return start;
        }
        GoToNext();
    }
    EndScan();
    return -1;
}

bool TRandomDataFile::ReplaceById(TRandomDataFileRecord& record, std::int32_t id)
{
    std::int64_t start = PositionOfId(id);
    if (start < 0)
        return false;
    DiscardReadAhead();
    Stream.ClearState();
    Stream.Seek(start);
    // The whole record is written over the old one at its start, under the Id it replaces.
    record.Id = id;
    record.Write(Stream);
    return Stream.Good();
}

bool TRandomDataFile::DeleteById(std::int32_t id)
{
    std::int64_t start = PositionOfId(id);
    if (start < 0)
        return false;
    Stream.ClearState();
    // PositionOfId's scan left the stream elsewhere, and DeleteCurrent works at the current
    // position.
    Stream.Seek(start);
    DeleteCurrent();
    return Stream.Good();
}

// --- sequential ---

void TSequentialDataFile::ReadAt(TDataFileRecord& record, std::int64_t position)
{
    Stream.ClearState();
    Stream.Seek(position);
    // Through ReadNext, the following record is looked up too, so a scan can go on from here with
    // GoToNext.
    ReadNext(record);
}

void TSequentialDataFile::WriteAt(TDataFileRecord& record, std::int64_t position)
{
    DiscardReadAhead();
    Stream.ClearState();
    Stream.Seek(position);
    record.Write(Stream);
}

void TSequentialDataFile::DeleteAt(std::int64_t position)
{
    Stream.ClearState();
    Stream.Seek(position);
    DeleteCurrent();
}

// --- single record ---

TDataFileWithSingleRecord::TDataFileWithSingleRecord(const std::string& fileName,
                                                     std::unique_ptr<TDataFileHeader> header,
                                                     std::unique_ptr<TSingleRecordDataFileRecord> record)
    : TDataFile(fileName, std::move(header), std::move(record))
{
    // A new file gets a record with default values at once.
    if (Created)
        Reset();
}

void TDataFileWithSingleRecord::ReadRecord(TDataFileRecord& record)
{
    Stream.ClearState();
    Stream.Seek(Header->HeaderSize);
    record.Read(Stream);
}

void TDataFileWithSingleRecord::WriteRecord(TDataFileRecord& record)
{
    DiscardReadAhead();
    Stream.ClearState();
    Stream.Seek(Header->HeaderSize);
    record.Write(Stream);
}

void TDataFileWithSingleRecord::Reset()
{
    static_cast<TSingleRecordDataFileRecord&>(*Record).SetDefaults();
    WriteRecord(*Record);
}

void TDataFileWithSingleRecord::Rebuild(THeaderCheckResult&)
{
    std::string temporaryName = TempFileName(FileName, true);
    TFileStream temporary;
    OpenWithRetry(temporary, temporaryName, TFileStream::TMode::CreateTruncate);
    std::unique_ptr<TDataFileHeader> h = Header->Clone();
    h->Write(temporary);
    ReadRecord(*Record);
    // An unreadable or invalid record is replaced by defaults, so the rebuilt file always holds
    // one valid record.
    if (!Stream.Good() || !Record->IsValid())
        static_cast<TSingleRecordDataFileRecord&>(*Record).SetDefaults();
    Record->Write(temporary);
    ReplaceWithTemporary(temporary, temporaryName);
}
