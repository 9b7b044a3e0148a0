/*
 * Maintains one account's UIDL file: a header followed by UIDL records, read and written through
 * the sequential data file base. FindUidl walks the records one by one from First and ends the
 * scan before it returns. ReadLive instead reads the raw bytes after the header in 64 KiB pieces
 * and frames each record in memory. Clear recreates the file with only a fresh header. Rebuild
 * copies into a temporary file only the records whose UIDL the account's inbox file still lists,
 * then puts that file in place.
 */
#include "storage/uidl_file.h"

#include "app/global_names.h"
#include "app/open_with_retry.h"
#include "app/utilities.h"
#include "storage/inbox_file.h"

#include <filesystem>
#include <unordered_set>

namespace {

// The UIDLs of the messages listed in the inbox or deleted folder of the inbox file.
std::unordered_set<std::string> ListedUidls(TInboxFile& inbox)
{
    std::unordered_set<std::string> uidls;
    TFolderSet listed;
    listed.set(kInboxFolder);
    listed.set(kDeletedFolder);
    TMessageRecord message;
    inbox.SetView(listed, false, 0, false, 0, false);
    while (!inbox.AtEnd()) {
        inbox.ReadNextSelected(message, 0);
        // A failed read or an invalid message ends the set here, so the UIDLs of any later
        // messages are left out of it.
        if (!inbox.Stream.Good() || !message.IsValid())
            break;
        uidls.insert(message.Uidl());
        inbox.GoToNext();
    }
    inbox.EndScan();
    return uidls;
}

} // namespace

TUidlFileHeader::TUidlFileHeader() : TManyRecordsDataFileHeader("kdmqxuidl", 1, 0)
{
}

std::unique_ptr<TDataFileHeader> TUidlFileHeader::Clone() const
{
    return std::make_unique<TUidlFileHeader>();
}

TUidlFile::TUidlFile(std::int32_t accountId, bool rebuildRequest)
    : TSequentialDataFile(UidlFilePath(accountId), std::make_unique<TUidlFileHeader>(),
                          std::make_unique<TUidlRecord>()),
      Account(accountId)
{
    // Entered only after Account is set, because a rebuild started from here reads that account's
    // inbox file.
    EnterOpenProtocol(MailFilesState(), rebuildRequest);
}

void TUidlFile::ReadLive(const std::function<void(const TUidlRecord& record)>& each)
{
    constexpr std::int64_t kPiece = 64 * 1024;
    Stream.ClearState();
    const std::int64_t size = Stream.SeekEnd();
    // offset is always the file position of bytes[0]; the records begin right after the header.
    std::int64_t offset = Header->HeaderSize; // of the first byte in hand
    std::string bytes;
    std::size_t start = 0; // the first byte not framed yet
    TUidlRecord record;
    for (;;) {
        // Frame reads from the first unframed byte. For example, with 65536 bytes in hand and
        // start at 65530, an 11-byte record does not fit, so Frame returns 0.
        const std::size_t length = record.Frame(std::string_view(bytes).substr(start));
        if (length == 0) {
            // The record runs past the bytes in hand: the next piece, unless the file ends
            // first (a cut-off record ends a scan as well).
            bytes.erase(0, start);
            offset += static_cast<std::int64_t>(start);
            start = 0;
            const std::int64_t from = offset + static_cast<std::int64_t>(bytes.size());
            // A record longer than one piece just collects more pieces, because bytes keeps
            // growing until Frame finds the record whole.
            const std::int64_t count = std::min(kPiece, size - from);
            if (count <= 0)
                break;
            bytes.resize(bytes.size() + static_cast<std::size_t>(count));
            Stream.Seek(from);
            Stream.ReadBytes(bytes.data() + bytes.size() - count, static_cast<std::size_t>(count));
            if (!Stream.Good())
                break;
            continue;
        }
        // Frame does not set Position, so it is set here from the record's place in the file.
        record.Position = offset + static_cast<std::int64_t>(start);
        // Invalid and deleted records are not passed on, but they are still stepped over by their
        // framed length.
        if (record.IsValid() && record.Status != TManyRecordsDataFileRecord::kDeleted)
            each(record);
        start += length;
    }
    // Clears whatever error state the seeks and reads left behind, as is done before the loop.
    Stream.ClearState();
}

std::int64_t TUidlFile::FindUidl(const std::string& uidl)
{
    auto& record = static_cast<TUidlRecord&>(*Record);
    First();
    while (!AtEnd()) {
        ReadNext(record);
        // A failed read or an invalid record does not stop the search; the scan moves on to the
        // next record.
        if (Stream.Good() && record.IsValid() && record.Uidl == uidl) {
            EndScan();
            return record.Position;
        }
        GoToNext();
    }
    EndScan();
    return -1;
}

void TUidlFile::Clear()
{
    // An empty file is left as it is.
    if (IsEmpty())
        return;
    Stream.Close();
    std::error_code ec;
    // An error from the removal is ignored through ec.
    std::filesystem::remove(FileName, ec);
    CreateEmptyFile(FileName);
    OpenWithRetry(Stream, FileName, TFileStream::TMode::ReadWrite);
    // After it is reopened read-write, the file gets a fresh header and holds no records.
    TUidlFileHeader header;
    header.Write(Stream);
}

void TUidlFile::Rebuild(THeaderCheckResult&)
{
    // One pass over the inbox instead of a FindByUidl per UIDL: the same UIDLs
    // survive, without a scan of the inbox for each of them.
    std::unordered_set<std::string> listed;
    {
        // The inbox file lives in its own scope, so it is closed once the set is built and before
        // the copy starts.
        TInboxFile inbox(Account);
        listed = ListedUidls(inbox);
    }
    std::string temporaryName = TempFileName(FileName, true);
    TFileStream temporary;
    OpenWithRetry(temporary, temporaryName, TFileStream::TMode::CreateTruncate);
    std::unique_ptr<TDataFileHeader> cloned = Header->Clone();
    auto& header = static_cast<TManyRecordsDataFileHeader&>(*cloned);
    // The header is written first to hold its place, because the counts are known only after the
    // copy; it is written again at the end.
    header.Write(temporary);
    std::uint32_t count = 0;
    First();
    while (!AtEnd()) {
        ReadNext(*Record);
        // A bad read or an invalid record ends the copy, so every record after it is dropped from
        // the rebuilt file.
        if (!Stream.Good() || !Record->IsValid())
            break;
        // Records keep their file order, and duplicates are all kept when their UIDL is listed.
        if (listed.count(static_cast<TUidlRecord&>(*Record).Uidl)) {
            Record->Write(temporary);
            ++count;
        }
        GoToNext();
    }
    EndScan();
    header.RecordCount = count;
    // The copy counts no record as deleted.
    header.DeletedCount = 0;
    header.Write(temporary);
    ReplaceWithTemporary(temporary, temporaryName);
}
