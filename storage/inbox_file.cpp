#include "storage/inbox_file.h"

#include "app/global_names.h"
#include "app/mime_library.h"
#include "storage/fixed_text.h"
#include "storage/uidl_file.h"

#include <filesystem>

namespace fs = std::filesystem;

namespace {

TFileClassState gInboxState;

// Puts a file's view filter back when a lookup that needs its own view is done.
class TViewKeeper {
public:
    explicit TViewKeeper(TInboxFile& file)
        : File(file), Folders(file.ViewFolders), MarkFilter(file.MarkFilter), MarkMask(file.MarkMask),
          RecentFilter(file.RecentFilter), RecentSince(file.RecentSince), UnreadOnly(file.UnreadOnly)
    {
    }
    ~TViewKeeper()
    {
        File.ViewFolders = Folders;
        File.MarkFilter = MarkFilter;
        File.MarkMask = MarkMask;
        File.RecentFilter = RecentFilter;
        File.RecentSince = RecentSince;
        File.UnreadOnly = UnreadOnly;
    }

private:
    TInboxFile& File;
    TFolderSet Folders;
    bool MarkFilter;
    std::uint16_t MarkMask;
    bool RecentFilter;
    TDateTime RecentSince;
    bool UnreadOnly;
};

TFolderSet FolderSet(std::initializer_list<std::uint8_t> folders)
{
    TFolderSet set;
    for (std::uint8_t f : folders)
        set.set(f);
    return set;
}

// Attachment files are only ever saved under the attachments folder; a path from a
// damaged or foreign file must not make us delete anything elsewhere.
bool IsInAttachmentsFolder(const std::string& path)
{
    std::error_code ec;
    fs::path root = fs::weakly_canonical(fs::path(HomePath(kAttachmentsFolder)).parent_path(), ec);
    fs::path file = ec ? fs::path() : fs::weakly_canonical(path, ec);
    if (ec)
        return false;
    fs::path relative = file.lexically_relative(root);
    return !relative.empty() && *relative.begin() != ".." && relative != ".";
}

// Files before this version kept the header words as they came from the server.
constexpr std::uint16_t kFirstDecodedMinorVersion = 20;

bool IsOlderThanHeaderDecoding(const THeaderCheckResult& result)
{
    return result.OlderVersion
        && (result.FileMajorVersion < TInboxFileHeader::kMajorVersion
            || (result.FileMajorVersion == TInboxFileHeader::kMajorVersion
                && result.FileMinorVersion < kFirstDecodedMinorVersion));
}

} // namespace

// --- header ---

TInboxFileHeader::TInboxFileHeader() : TManyRecordsDataFileHeader("kdmqxinbox", kMajorVersion, kMinorVersion)
{
    HeaderSize += 24;
}

bool TInboxFileHeader::Validate(THeaderCheckResult& result)
{
    if (!TManyRecordsDataFileHeader::Validate(result))
        return false;
    for (std::int32_t unread : FolderUnread) {
        if (unread < 0) {
            result.NotClosedCleanly = true;
            return false;
        }
    }
    return true;
}

std::unique_ptr<TDataFileHeader> TInboxFileHeader::Clone() const
{
    return std::make_unique<TInboxFileHeader>();
}

void TInboxFileHeader::Read(TFileStream& stream)
{
    TManyRecordsDataFileHeader::Read(stream);
    if (!stream.Good())
        return;
    for (std::int32_t& count : FolderTotals)
        count = stream.ReadI32();
    for (std::int32_t& count : FolderUnread)
        count = stream.ReadI32();
}

void TInboxFileHeader::Write(TFileStream& stream)
{
    TManyRecordsDataFileHeader::Write(stream);
    if (!stream.Good())
        return;
    for (std::int32_t count : FolderTotals)
        stream.WriteI32(count);
    for (std::int32_t count : FolderUnread)
        stream.WriteI32(count);
}

// --- file ---

TInboxFile::TInboxFile(std::int32_t accountId)
    : TSequentialDataFile(InboxFilePath(accountId), std::make_unique<TInboxFileHeader>(),
                          std::make_unique<TMessageRecord>()),
      ViewFolders(FolderSet({kInboxFolder, kDeletedFolder, kKilledFolder})), Account(accountId)
{
    EnterOpenProtocol(gInboxState);
}

bool TInboxFile::AcceptScanRecord(const TManyRecordsDataFileRecord& record) const
{
    // What Skip read is enough: texts are never decoded while scanning.
    const auto& message = static_cast<const TMessageRecord&>(record);
    return message.IsValid() && message.Status < ViewFolders.size() && ViewFolders.test(message.Status)
        && (!MarkFilter || (message.Flags & MarkMask & 7) != 0)
        && (!RecentFilter || message.TimeReceived >= RecentSince) && (!UnreadOnly || !message.ReadMark);
}

void TInboxFile::ResetView()
{
    SetView(FolderSet({kInboxFolder, kDeletedFolder, kKilledFolder}), false, 0, false, 0, false);
}

void TInboxFile::SetView(const TFolderSet& folders, bool markFilter, std::uint16_t markMask, bool recentFilter,
                         TDateTime recentSince, bool unreadOnly)
{
    ViewFolders = folders;
    MarkFilter = markFilter;
    MarkMask = markMask;
    RecentFilter = recentFilter;
    RecentSince = recentSince;
    UnreadOnly = unreadOnly;
    First();
}

void TInboxFile::ReadNextSelected(TMessageRecord& record, int what)
{
    record.ReadSelected(Stream, what);
    FindNext();
}

void TInboxFile::ReadSelectedAt(TMessageRecord& record, int what, std::int64_t position)
{
    Stream.ClearState();
    Stream.Seek(position);
    ReadNextSelected(record, what);
}

TMessageSummary TInboxFile::ReadSummaryAt(std::int64_t position)
{
    Stream.ClearState();
    Stream.Seek(position + 2);
    TMessageSummary summary;
    summary.Folder = Stream.ReadU8();
    Stream.Seek(position + TMessageRecord::kReadMarkOffset);
    summary.ReadMark = Stream.ReadU8() != 0;
    summary.Flags = Stream.ReadU16();
    return summary;
}

void TInboxFile::SetTimeReceivedAt(TDateTime timeReceived, std::int64_t position)
{
    Stream.ClearState();
    Stream.Seek(position + TMessageRecord::kTimeReceivedOffset);
    Stream.WriteDouble(timeReceived);
}

void TInboxFile::SetReadMarkAt(bool readMark, std::int64_t position)
{
    Stream.ClearState();
    Stream.Seek(position + TMessageRecord::kReadMarkOffset);
    Stream.WriteU8(readMark ? 1 : 0);
}

void TInboxFile::SetFlagsAt(std::uint16_t flags, std::int64_t position)
{
    Stream.ClearState();
    Stream.Seek(position + TMessageRecord::kFlagsOffset);
    Stream.WriteU16(flags);
}

void TInboxFile::SetUidlAt(const std::string& uidl, std::int64_t position)
{
    Stream.ClearState();
    Stream.Seek(position + TMessageRecord::kUidlOffset);
    WritePlainText(Stream, uidl, TMessageRecord::kUidlSize);
}

void TInboxFile::SetPreferredTextPartAt(std::uint16_t part, std::int64_t position)
{
    Stream.ClearState();
    Stream.Seek(position + TMessageRecord::kPreferredTextPartOffset);
    Stream.WriteU16(part);
}

bool TInboxFile::ReadMarkAt(std::int64_t position)
{
    Stream.ClearState();
    Stream.Seek(position + TMessageRecord::kReadMarkOffset);
    return Stream.ReadU8() != 0;
}

std::uint16_t TInboxFile::FlagsAt(std::int64_t position)
{
    Stream.ClearState();
    Stream.Seek(position + TMessageRecord::kFlagsOffset);
    return Stream.ReadU16();
}

void TInboxFile::DeleteMessageAt(std::int64_t position)
{
    TMessageRecord message;
    ReadSelectedAt(message, kReadAttachments, position);
    DeleteAt(position);
    for (const TAttachmentPartInfo& attachment : message.Attachments()) {
        std::error_code ec;
        if (!attachment.FileName.empty() && IsInAttachmentsFolder(attachment.FileName)
            && fs::is_regular_file(attachment.FileName, ec))
            fs::remove(attachment.FileName, ec);
    }
}

void TInboxFile::ClearFolder(std::uint8_t folder)
{
    TViewKeeper keeper(*this);
    SetView(FolderSet({folder}), false, 0, false, 0, false);
    while (!AtEnd()) {
        // DeleteMessageAt reads the record, which moves the scan past it.
        DeleteMessageAt(Stream.Position());
        GoToNext();
    }
    EndScan();
}

std::int64_t TInboxFile::FindByUidl(const std::string& uidl)
{
    TViewKeeper keeper(*this);
    SetView(FolderSet({kInboxFolder, kDeletedFolder}), false, 0, false, 0, false);
    TMessageRecord& message = static_cast<TMessageRecord&>(*Record);
    while (!AtEnd()) {
        ReadNextSelected(message, 0);
        if (Stream.Good() && message.IsValid() && message.Uidl() == uidl) {
            EndScan();
            return message.Position;
        }
        GoToNext();
    }
    EndScan();
    return -1;
}

void TInboxFile::ReadFolderCounts(TFolderCounts& totals, TFolderCounts& unread)
{
    Stream.ClearState();
    Stream.Seek(TInboxFileHeader::kFolderTotalsOffset);
    for (std::int32_t& count : totals)
        count = Stream.ReadI32();
    for (std::int32_t& count : unread)
        count = Stream.ReadI32();
}

void TInboxFile::WriteFolderCounts(const TFolderCounts& totals, const TFolderCounts& unread)
{
    Stream.ClearState();
    Stream.Seek(TInboxFileHeader::kFolderTotalsOffset);
    for (std::int32_t count : totals)
        Stream.WriteI32(count);
    for (std::int32_t count : unread)
        Stream.WriteI32(count);
}

void TInboxFile::Rebuild(THeaderCheckResult& result)
{
    auto header = std::make_unique<TInboxFileHeader>();
    TInboxFileHeader& counts = *header;
    bool decodeHeaders = IsOlderThanHeaderDecoding(result);
    ResetView();
    RebuildWith(std::move(header), [&](TDataFileRecord& record) {
        auto& message = static_cast<TMessageRecord&>(record);
        if (decodeHeaders)
            message.SetHeaderText(DecodeHeaderWords(message.HeaderText()));
        if (message.Status < counts.FolderTotals.size()) {
            ++counts.FolderTotals[message.Status];
            if (!message.ReadMark)
                ++counts.FolderUnread[message.Status];
        }
    });
    // The UIDL file must not list messages the rebuilt inbox no longer holds.
    TUidlFile uidl(Account, true);
}
