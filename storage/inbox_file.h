#pragma once
#include "app/date_time.h"
#include "storage/data_file.h"
#include "storage/message_record.h"
#include "platform/mapped_file.h"

#include <array>
#include <bitset>
#include <functional>
#include <span>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// Message counts per folder: inbox, deleted, killed.
using TFolderCounts = std::array<std::int32_t, 3>;
// A set of status values, one bit per value 0-127.
using TFolderSet = std::bitset<128>;

// Header of an inbox file: the common many-records header, then
//   29  12  FolderTotals: messages in inbox, deleted, killed (signed 32-bit each)
//   41  12  FolderUnread: unread messages in the same folders
// HeaderSize 53. A negative unread count marks a file that was not closed cleanly.
class TInboxFileHeader : public TManyRecordsDataFileHeader {
public:
    static constexpr std::int64_t kFolderTotalsOffset = 29;
    static constexpr std::uint16_t kMajorVersion = 1;
    static constexpr std::uint16_t kMinorVersion = 20;

    TInboxFileHeader();

    bool Validate(THeaderCheckResult& result) override;
    std::unique_ptr<TDataFileHeader> Clone() const override;
    void Read(TFileStream& stream) override;
    void Write(TFileStream& stream) override;

    TFolderCounts FolderTotals{};
    TFolderCounts FolderUnread{};
};

// What ReadSummaryAt reads: the record's fixed part only.
struct TMessageSummary {
    std::uint8_t Folder = 0;
    std::uint16_t Flags = 0;
    bool ReadMark = false;
};

// The open protocol's lock and counters of the inbox and the UIDL files, one for
// both classes: a rebuild of either opens the other, so two locks taken in opposite
// orders by two threads (an inbox rebuild of one account, a UIDL rebuild of another)
// would wait on each other for ever.
TFileClassState& MailFilesState();

// Data/Mail/Inbox<N>.dat: the local index of every message seen on one account's
// server. Scans list the records of the view filter below.
class TInboxFile : public TSequentialDataFile {
public:
    explicit TInboxFile(std::int32_t accountId, TOpenFor openFor = TOpenFor::Writing);

    std::int32_t AccountId() const { return Account; }

    // Folders {0, 1, 2}, no other filter, then First.
    void ResetView();
    void SetView(const TFolderSet& folders, bool markFilter, std::uint16_t markMask, bool recentFilter,
                 TDateTime recentSince, bool unreadOnly);

    // ReadSelected (kRead... bits) at the scan position, then FindNext. With what = 0
    // (the message list) records are framed from a window of the file read ahead of
    // the scan; a change another file object makes to a record ahead of it while it
    // runs is seen from its next window, or its next start.
    void ReadNextSelected(TMessageRecord& record, int what);
    void ReadSelectedAt(TMessageRecord& record, int what, std::int64_t position);
    TMessageSummary ReadSummaryAt(std::int64_t position);

    // Single fields written (and read) in place at a record position.
    void SetTimeReceivedAt(TDateTime timeReceived, std::int64_t position);
    void SetReadMarkAt(bool readMark, std::int64_t position);
    void SetFlagsAt(std::uint16_t flags, std::int64_t position);
    void SetUidlAt(const std::string& uidl, std::int64_t position);
    void SetPreferredTextPartAt(std::uint16_t part, std::int64_t position);
    bool ReadMarkAt(std::int64_t position);
    std::uint16_t FlagsAt(std::int64_t position);
    // Stores a new rule description. The text has a variable length: of the same stored
    // length it is written in place, else the record is appended again with it and the
    // old one marked removed, so that no other record is ever written over. Returns the
    // record's position from now on; -1 (nothing written) when no live record is there.
    std::int64_t SetRuleDescriptionAt(const std::string& description, std::int64_t position);
    // Where a request's message is now: position while a live record is there, else
    // FindByUidl (the record has moved since the request named it, and positions are
    // not used again before the file is compacted).
    std::int64_t CurrentPositionOf(const std::string& uidl, std::int64_t position);

    // Marks the record removed and deletes its saved attachment files.
    void DeleteMessageAt(std::int64_t position);
    // DeleteMessageAt for every record in the folder; the header counts stay as they are.
    void ClearFolder(std::uint8_t folder);
    // The first record of the inbox or deleted folder (not killed) with exactly this
    // UIDL; -1 when there is none.
    std::int64_t FindByUidl(const std::string& uidl);
    // The folder of every stored message (all three folders) by its UIDL, the first
    // record winning; one scan for a whole check.
    std::unordered_map<std::string, std::uint8_t> StoredFolders();

    // The message list's texts of the records at the positions (in any order): the
    // sender and subject header values and the rule description, as ReadSelectedAt with
    // kReadRuleDescription | kReadHeaderText gives them. All are read from one mapping of
    // the file; take(i, from, subject, reason) gets each record's, positions[i], in file
    // order. A position where no whole record is gets empty texts.
    void ReadListTexts(std::span<const std::int64_t> positions,
                       const std::function<void(std::size_t, std::string, std::string, std::string)>& take);

    // Maps the file now and has its pages mapped on another thread, for the scans of a
    // file object that is kept open (the main window's) to find them mapped.
    void MapAhead();

    void ReadFolderCounts(TFolderCounts& totals, TFolderCounts& unread);
    void WriteFolderCounts(const TFolderCounts& totals, const TFolderCounts& unread);

    // Recounts the folders, decodes the header words of files older than 1.20 and
    // rebuilds the account's UIDL file after it.
    void Rebuild(THeaderCheckResult& result) override;
    // The view filter decides; records are framed from a window of the file read in
    // one piece, as seeking record by record costs more than reading past short texts.
    void FindNext() override;

    TFolderSet ViewFolders;
    bool MarkFilter = false;
    std::uint16_t MarkMask = 0;
    bool RecentFilter = false;
    TDateTime RecentSince = 0;
    bool UnreadOnly = false;

protected:
    bool AcceptScanRecord(const TManyRecordsDataFileRecord& record) const override;
    // Every write through this object drops the window, so that no read after it
    // frames a record from the bytes before it; so does a scan that reaches the end of
    // the file. The mapping stays: the next window follows it to the file as it is then.
    void DiscardReadAhead() override;

private:
    // Makes Window hold the bytes from offset on (count of them, fewer at the end of the
    // file): the whole file mapped, the mapping kept while the path names the same file
    // and grown with it, made anew when the file was replaced; read into WindowBuffer
    // when it cannot be mapped.
    void Fetch(std::int64_t offset, std::size_t count);
    // The summary of the record at position, framed from Window; its length, 0 when
    // the file holds no whole record there, -1 for a record without framing.
    std::int64_t SummaryAt(TMessageRecord& record, std::int64_t position);
    // FindNext from position without moving the stream; the accepted record's summary
    // is in ScanRecord, its length in NextLength.
    void FindNextFrom(std::int64_t position);
    // Leaves the stream at the accepted record, as every scan expects.
    void PositionAtNext();
    void SeekField(std::int64_t position, std::int64_t offset);

    std::int32_t Account;
    // Bytes of the file from WindowOffset; a scan start and every write through this
    // object drop them. A scan maps the file: it reads a few hundred bytes of records
    // that are thousands long, and a mapping reads no others. The mapping lives as long
    // as this object: the first touch of each page of a fresh mapping costs several
    // times what a scan of the mapped pages does.
    TMappedFile Mapping;
    std::vector<char> WindowBuffer;
    std::string_view Window;
    std::int64_t WindowOffset = 0;
    std::int64_t NextLength = 0;
};
