/*
 * Stores an account's messages as a run of records in one data file whose header also holds
 * per-folder total and unread counts. Scans go through FindNextFrom and SummaryAt, which parse
 * only each record's summary from a read-ahead window (the file's memory mapping when it can be
 * followed, else a buffer read from the stream) and keep the records AcceptScanRecord takes for
 * the current view. Single fields are read or written in place by offset through SeekField, which
 * first drops the window so that a scan never parses stale bytes. Lookups that need their own view
 * save and restore the caller's through TViewKeeper.
 */
#include "storage/inbox_file.h"

#include "app/global_names.h"
#include "app/mime_library.h"
#include "storage/fixed_text.h"
#include "storage/header_field_value.h"
#include "storage/uidl_file.h"

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// Puts a file's view filter back when a lookup that needs its own view is done.
class TViewKeeper {
public:
    // The destructor writes the six settings back even on an early return, but starts no new scan,
    // so the scan position stays where the lookup left it.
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
    // The root is the parent path of HomePath(kAttachmentsFolder). Both paths go through
    // weakly_canonical, which resolves ".", ".." and the links of existing parts, before being
    // compared; any error gives false. A relative path that is empty, starts with "..", or is "."
    // (the root itself) is outside: root /h/Att and file /h/Att/x.pdf give "x.pdf" and true.
    std::error_code ec;
    fs::path root = fs::weakly_canonical(fs::path(HomePath(kAttachmentsFolder)).parent_path(), ec);
    fs::path file = ec ? fs::path() : fs::weakly_canonical(path, ec);
    if (ec)
        return false;
    fs::path relative = file.lexically_relative(root);
    return !relative.empty() && *relative.begin() != ".." && relative != ".";
}

// A scan step reads this much at once: most records and the start of the next fit.
constexpr std::size_t kWindowSize = 256 * 1024;
// The fixed part and the longest possible length tables.
constexpr std::size_t kLargestSummary = TMessageRecord::kFixedSize + 65535 * (6 + 4);

// Files before this version kept the header words as they came from the server.
constexpr std::uint16_t kFirstDecodedMinorVersion = 20;

bool IsOlderThanHeaderDecoding(const THeaderCheckResult& result)
{
    // An older file of an earlier major version, or of the current major version with minor below
    // 20, is true; minor 19 needs decoding, minor 20 does not.
    return result.OlderVersion
        && (result.FileMajorVersion < TInboxFileHeader::kMajorVersion
            || (result.FileMajorVersion == TInboxFileHeader::kMajorVersion
                && result.FileMinorVersion < kFirstDecodedMinorVersion));
}

} // namespace

TFileClassState& MailFilesState()
{
    // One state for all mail files, made on first use.
    static TFileClassState state;
    return state;
}

// --- header ---

TInboxFileHeader::TInboxFileHeader() : TManyRecordsDataFileHeader("kdmqxinbox", kMajorVersion, kMinorVersion)
{
    HeaderSize += 24;
}

bool TInboxFileHeader::Validate(THeaderCheckResult& result)
{
    // A negative unread count means the file was not closed cleanly, and the header fails.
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
    // A fresh default header, without this one's counts.
    return std::make_unique<TInboxFileHeader>();
}

void TInboxFileHeader::Read(TFileStream& stream)
{
    TManyRecordsDataFileHeader::Read(stream);
    // The counts are read only when the base header read worked.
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

TInboxFile::TInboxFile(std::int32_t accountId, TOpenFor openFor)
    : TSequentialDataFile(InboxFilePath(accountId), std::make_unique<TInboxFileHeader>(),
                          std::make_unique<TMessageRecord>(), openFor),
      ViewFolders(FolderSet({kInboxFolder, kDeletedFolder, kKilledFolder})), Account(accountId)
{
    EnterOpenProtocol(MailFilesState());
}

bool TInboxFile::AcceptScanRecord(const TManyRecordsDataFileRecord& record) const
{
    // The summary fields decide: texts are never read while scanning.
    const auto& message = static_cast<const TMessageRecord&>(record);
    // Status is the folder number; a value beyond the folder set is never accepted. The mark
    // filter looks at the low three bits only: mask 5 passes flags 4 (5 & 4 = 4) and rejects flags
    // 2.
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
    // The settings are stored before First, so the scan it starts uses the new view.
    First();
}

void TInboxFile::ReadNextSelected(TMessageRecord& record, int what)
{
    // Anything beyond the summary is read by the record from the stream; only what == 0 uses the
    // window.
    if (what != 0 || !Stream.Good()) {
        record.ReadSelected(Stream, what);
        FindNext();
        return;
    }
    // The summary alone: framed from the window of the scan, which FindNext goes on with.
    const std::int64_t position = Stream.Position();
    // length is the whole record's size in bytes, so a record at 1000 of length 300 makes the
    // search go on from 1300.
    std::int64_t length = SummaryAt(record, position);
    if (length <= 0) {
        // As a read at the end or of a damaged record: failed, and the scan is over.
        record.EndMark = 0;
        Stream.SetFailed();
        AtEndFlag = true;
        DiscardReadAhead();
        return;
    }
    FindNextFrom(position + length);
    PositionAtNext();
}

void TInboxFile::FindNext()
{
    if (!Stream.Good()) {
        AtEndFlag = true;
        return;
    }
    // The window is dropped so that SummaryAt fetches fresh bytes at the position the record's own
    // read left.
    Window = {};
    FindNextFrom(Stream.Position());
    PositionAtNext();
}

void TInboxFile::FindNextFrom(std::int64_t position)
{
    auto& scan = static_cast<TMessageRecord&>(*ScanRecord);
    // The flag is set first and cleared only for an accepted record, so a damaged record or the
    // end of the file ends the scan. Rejected records are skipped by their length without reading
    // their texts.
    AtEndFlag = true;
    for (std::int64_t q = position;;) {
        std::int64_t length = SummaryAt(scan, q);
        if (length <= 0) {
            DiscardReadAhead();
            return;
        }
        if (AcceptScanRecord(scan)) {
            NextPosition = q;
            NextLength = length;
            AtEndFlag = false;
            return;
        }
        q += length;
    }
}

void TInboxFile::PositionAtNext()
{
    // The stream is left at the accepted record, where the next read or delete of the current
    // record starts.
    Stream.ClearState();
    if (!AtEndFlag)
        Stream.Seek(NextPosition);
}

void TInboxFile::Fetch(std::int64_t offset, std::size_t count)
{
    // With a mapping, the window is the whole file at offset 0 and offset and count are unused;
    // otherwise count bytes are read into a buffer that only grows.
    if (Mapping.Follow(FileName) && !Mapping.Bytes().empty()) {
        Window = Mapping.Bytes();
        WindowOffset = 0;
        return;
    }
    Stream.ClearState();
    Stream.Seek(offset);
    if (WindowBuffer.size() < count)
        WindowBuffer.resize(count);
    Stream.ReadBytes(WindowBuffer.data(), count);
    WindowOffset = offset;
    Window = std::string_view(WindowBuffer.data(), count);
    if (!Stream.Good()) {
        // The end of the file came first.
        Stream.ClearState();
        std::int64_t size = Stream.SeekEnd();
        // A short read near the end keeps the bytes the file has: size 1000 and offset 900 leave
        // 100.
        Window = Window.substr(0, static_cast<std::size_t>(std::clamp<std::int64_t>(size - offset, 0, count)));
    }
}

std::int64_t TInboxFile::SummaryAt(TMessageRecord& record, std::int64_t position)
{
    // holds tells whether the window covers count bytes from from. A zero from ParseSummary leads
    // to a larger or later fetch; a negative one is returned at once.
    auto holds = [&](std::int64_t from, std::int64_t count) {
        return from >= WindowOffset && from + count <= WindowOffset + static_cast<std::int64_t>(Window.size());
    };
    auto parse = [&] {
        return holds(position, 0)
                 ? record.ParseSummary(Window.substr(static_cast<std::size_t>(position - WindowOffset)))
                 : 0;
    };
    // With the fixed part not in the window, no parse is tried before a fetch.
    std::int64_t length = holds(position, TMessageRecord::kFixedSize) ? parse() : 0;
    if (length == 0) {
        Fetch(position, kWindowSize);
        length = parse();
    }
    // A window shorter than kWindowSize was cut by the end of the file, so a larger read would
    // find nothing more.
    if (length == 0 && Window.size() == kWindowSize) {
        // Length tables longer than a window (they hold up to 64 K entries each).
        Fetch(position, kLargestSummary);
        length = parse();
    }
    if (length <= 0)
        return length;
    record.Position = position;
    // When the end mark is beyond the window it is read here, low byte first: bytes 0x34 0x12 give
    // 0x1234.
    if (!holds(position + length - 2, 2)) {
        // The end mark lies beyond the window: read on from there, so that the next
        // record comes with it.
        Fetch(position + length - 2, kWindowSize);
        // A file that ends before the mark makes the record count as damaged.
        if (!holds(position + length - 2, 2))
            return 0;
        const std::size_t at = static_cast<std::size_t>(position + length - 2 - WindowOffset);
        record.EndMark = static_cast<std::uint16_t>(static_cast<unsigned char>(Window[at])
                                                    | (static_cast<unsigned char>(Window[at + 1]) << 8));
    }
    return length;
}

void TInboxFile::ReadSelectedAt(TMessageRecord& record, int what, std::int64_t position)
{
    Stream.ClearState();
    Stream.Seek(position);
    ReadNextSelected(record, what);
}

TMessageSummary TInboxFile::ReadSummaryAt(std::int64_t position)
{
    // The folder is byte 2 of the record; the flags are read as the two bytes right after the read
    // mark, without a seek.
    SeekField(position, 2);
    TMessageSummary summary;
    summary.Folder = Stream.ReadU8();
    SeekField(position, TMessageRecord::kReadMarkOffset);
    summary.ReadMark = Stream.ReadU8() != 0;
    summary.Flags = Stream.ReadU16();
    return summary;
}

void TInboxFile::DiscardReadAhead()
{
    Window = {};
}

void TInboxFile::SeekField(std::int64_t position, std::int64_t offset)
{
    // A write here may change bytes of the window that a summary scan reads ahead.
    DiscardReadAhead();
    Stream.ClearState();
    Stream.Seek(position + offset);
}

void TInboxFile::SetTimeReceivedAt(TDateTime timeReceived, std::int64_t position)
{
    SeekField(position, TMessageRecord::kTimeReceivedOffset);
    Stream.WriteDouble(timeReceived);
}

void TInboxFile::SetReadMarkAt(bool readMark, std::int64_t position)
{
    SeekField(position, TMessageRecord::kReadMarkOffset);
    Stream.WriteU8(readMark ? 1 : 0);
}

void TInboxFile::SetFlagsAt(std::uint16_t flags, std::int64_t position)
{
    SeekField(position, TMessageRecord::kFlagsOffset);
    Stream.WriteU16(flags);
}

void TInboxFile::SetUidlAt(const std::string& uidl, std::int64_t position)
{
    SeekField(position, TMessageRecord::kUidlOffset);
    WritePlainText(Stream, uidl, TMessageRecord::kUidlSize);
}

void TInboxFile::SetPreferredTextPartAt(std::uint16_t part, std::int64_t position)
{
    SeekField(position, TMessageRecord::kPreferredTextPartOffset);
    Stream.WriteU16(part);
}

bool TInboxFile::ReadMarkAt(std::int64_t position)
{
    SeekField(position, TMessageRecord::kReadMarkOffset);
    return Stream.ReadU8() != 0;
}

std::uint16_t TInboxFile::FlagsAt(std::int64_t position)
{
    SeekField(position, TMessageRecord::kFlagsOffset);
    return Stream.ReadU16();
}

std::int64_t TInboxFile::SetRuleDescriptionAt(const std::string& description, std::int64_t position)
{
    TMessageRecord message;
    // All variable parts are read, since a record that grows or shrinks is written again whole.
    ReadSelectedAt(message, kReadRuleDescription | kReadHeaderText | kReadAllParts | kReadAttachments, position);
    // -1 for an unreadable or deleted record; otherwise the position the message has afterwards.
    if (!Stream.Good() || !message.IsValid() || message.Status == TManyRecordsDataFileRecord::kDeleted)
        return -1;
    const std::uint16_t oldLength = message.RuleDescriptionLength();
    message.SetRuleDescription(description);
    // Equal stored lengths mean equal text lengths, so the new text and the zero that resize adds,
    // "abc" as the 4 bytes "abc\0", overwrite the old bytes in place.
    if (message.RuleDescriptionLength() == oldLength) {
        // The text starts after the fixed part and the two length tables.
        const auto tables = static_cast<std::int64_t>(6 * message.TextParts().size() + 4 * message.Attachments().size());
        SeekField(position, TMessageRecord::kFixedSize + tables);
        std::string bytes = message.RuleDescription();
        bytes.resize(oldLength, '\0');
        Stream.WriteBytes(bytes.data(), bytes.size());
        return position;
    }
    // The copy first: a failure between the two steps leaves the message twice, never lost.
    Append(message);
    Flush();
    if (!Stream.Good())
        return -1;
    // The position of the appended copy, taken before the old record is deleted.
    const std::int64_t moved = message.Position;
    DeleteAt(position);
    return moved;
}

std::int64_t TInboxFile::CurrentPositionOf(const std::string& uidl, std::int64_t position)
{
    // A negative or stale position falls back to a search by UIDL, which gives -1 when nothing
    // matches.
    if (position >= 0) {
        TMessageRecord message;
        ReadSelectedAt(message, 0, position);
        if (Stream.Good() && message.IsValid() && message.Status != TManyRecordsDataFileRecord::kDeleted)
            return position;
    }
    return FindByUidl(uidl);
}

void TInboxFile::DeleteMessageAt(std::int64_t position)
{
    TMessageRecord message;
    // The attachment list is read before the record is deleted; file errors are ignored.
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
    // Only records of the given folder are visited; the old view comes back when keeper goes out
    // of scope, after EndScan.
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
    // Killed messages are not searched.
    SetView(FolderSet({kInboxFolder, kDeletedFolder}), false, 0, false, 0, false);
    // The UIDL is among the summary fields that the scan frames records with.
    const auto& scan = static_cast<const TMessageRecord&>(*ScanRecord);
    // The UIDL is compared on the scan record, so the loop jumps from summary to summary by length
    // without reading texts.
    while (!AtEnd() && scan.Uidl() != uidl)
        FindNextFrom(NextPosition + NextLength);
    // On a match the stream is left at the found record.
    PositionAtNext();
    EndScan();
    return AtEnd() ? -1 : NextPosition;
}

std::unordered_map<std::string, std::uint8_t> TInboxFile::StoredFolders()
{
    std::unordered_map<std::string, std::uint8_t> folders;
    TViewKeeper keeper(*this);
    SetView(FolderSet({kInboxFolder, kDeletedFolder, kKilledFolder}), false, 0, false, 0, false);
    const auto& scan = static_cast<const TMessageRecord&>(*ScanRecord);
    while (!AtEnd()) {
        // For a UIDL stored twice, emplace keeps the folder of the first record in file order.
        folders.emplace(scan.Uidl(), scan.Status);
        FindNextFrom(NextPosition + NextLength);
    }
    EndScan();
    return folders;
}

void TInboxFile::ReadListTexts(std::span<const std::int64_t> positions,
                               const std::function<void(std::size_t, std::string, std::string, std::string)>& take)
{
    // In file order, so that the mapping is read front to back.
    std::vector<std::size_t> order(positions.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // take gets the index into positions, not the sorted order; every position gets one call, with
    // empty strings for a record that can't be read.
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return positions[a] < positions[b]; });
    // Followed to the file as it is now: others may have appended since the last read.
    DiscardReadAhead();
    // Fetch(0, 0) follows the mapping; mapped tells whether there are mapped bytes to parse from,
    // else each record is read from the stream.
    Fetch(0, 0);
    const bool mapped = !Mapping.Bytes().empty();
    TMessageRecord record;
    for (std::size_t i : order) {
        const std::int64_t position = positions[i];
        if (!mapped) {
            ReadSelectedAt(record, kReadRuleDescription | kReadHeaderText, position);
            if (Stream.Good() && record.IsValid())
                take(i, record.From(), record.Subject(), record.RuleDescription());
            else
                take(i, std::string(), std::string(), std::string());
            continue;
        }
        // The rule description and the header text follow the fixed part and the two
        // length tables, each its stored length (its bytes and a zero).
        const std::int64_t length = position >= 0 && position < static_cast<std::int64_t>(Window.size())
                                      ? record.ParseSummary(Window.substr(static_cast<std::size_t>(position)))
                                      : 0;
        // The window begins at file offset 0 here, so a position is a direct index; a position
        // outside the mapping gives length 0 and empty texts.
        const auto tables = static_cast<std::size_t>(6 * record.TextParts().size() + 4 * record.Attachments().size());
        const std::size_t reasonAt = static_cast<std::size_t>(position) + TMessageRecord::kFixedSize + tables;
        const std::size_t reasonStored = record.RuleDescriptionLength(), headerStored = record.HeaderTextLength();
        // Both texts must lie inside the mapping; a record cut off at its end gives empty texts.
        if (length <= 0 || reasonAt + reasonStored + headerStored > Window.size()) {
            take(i, std::string(), std::string(), std::string());
            continue;
        }
        auto text = [&](std::size_t at, std::size_t stored) {
            // The stored length counts the terminating zero: 6 gives 5 text bytes, 0 an empty
            // text.
            return stored == 0 ? std::string_view() : Window.substr(at, stored - 1);
        };
        const std::string_view header = text(reasonAt + reasonStored, headerStored);
        // From and Subject come straight from the raw header text, the values Parse and Value
        // would give, without building the field list.
        take(i, HeaderFieldValue(header, "From"), HeaderFieldValue(header, "Subject"),
             std::string(text(reasonAt, reasonStored)));
    }
    // The window points into the mapping; dropping it makes later scans fetch again.
    DiscardReadAhead();
}

void TInboxFile::MapAhead()
{
    if (Mapping.Follow(FileName))
        Mapping.MapPagesAhead();
}

void TInboxFile::ReadFolderCounts(TFolderCounts& totals, TFolderCounts& unread)
{
    // The counts are read from their place in the header, past the window.
    Stream.ClearState();
    Stream.Seek(TInboxFileHeader::kFolderTotalsOffset);
    for (std::int32_t& count : totals)
        count = Stream.ReadI32();
    for (std::int32_t& count : unread)
        count = Stream.ReadI32();
}

void TInboxFile::WriteFolderCounts(const TFolderCounts& totals, const TFolderCounts& unread)
{
    DiscardReadAhead();
    Stream.ClearState();
    Stream.Seek(TInboxFileHeader::kFolderTotalsOffset);
    // Both arrays are written between one BeginWrite and EndWrite.
    Stream.BeginWrite();
    for (std::int32_t count : totals)
        Stream.WriteI32(count);
    for (std::int32_t count : unread)
        Stream.WriteI32(count);
    Stream.EndWrite();
}

void TInboxFile::Rebuild(THeaderCheckResult& result)
{
    auto header = std::make_unique<TInboxFileHeader>();
    TInboxFileHeader& counts = *header;
    // Decided from the old file's version before RebuildWith replaces it.
    bool decodeHeaders = IsOlderThanHeaderDecoding(result);
    ResetView();
    RebuildWith(std::move(header), [&](TDataFileRecord& record) {
        auto& message = static_cast<TMessageRecord&>(record);
        if (decodeHeaders)
            message.SetHeaderText(DecodeHeaderWords(message.HeaderText()));
        // Each record passed on is counted into the new header, with unread counted where the read
        // mark is clear; a status beyond the count arrays is not counted.
        if (message.Status < counts.FolderTotals.size()) {
            ++counts.FolderTotals[message.Status];
            if (!message.ReadMark)
                ++counts.FolderUnread[message.Status];
        }
    });
    // The old file's pages are of no use now, and a mapping would keep its space on disk.
    Mapping.Unmap();
    // The UIDL file must not list messages the rebuilt inbox no longer holds.
    TUidlFile uidl(Account, true);
}
