#pragma once
#include "app/date_time.h"
#include "storage/data_file_record.h"
#include "storage/header_list.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Folders of a message: the status byte of its record.
constexpr std::uint8_t kInboxFolder = 0;
constexpr std::uint8_t kDeletedFolder = 1;
constexpr std::uint8_t kKilledFolder = 2;

// Flag bits of a message.
constexpr std::uint16_t kFromFriendFlag = 0x01;
constexpr std::uint16_t kSuspiciousFlag = 0x02;
constexpr std::uint16_t kSpamFlag = 0x04;
constexpr std::uint16_t kComplaintSentFlag = 0x08;
constexpr std::uint16_t kErrorMessageSentFlag = 0x10;

// What ReadSelected loads besides the fixed fields and the length tables.
constexpr int kReadRuleDescription = 1;
constexpr int kReadHeaderText = 2;   // with the parsed header list
constexpr int kReadPreferredPart = 4;
constexpr int kReadAllParts = 8;
constexpr int kReadAttachments = 16;

// Stored lengths count the text's bytes plus one terminating zero byte; 0 means no bytes.
struct TTextPartInfo {
    std::uint16_t HeaderLength = 0;
    std::int32_t TextLength = 0;
    std::string Header; // the part's header lines
    std::string Text;   // the part's body
};

struct TAttachmentPartInfo {
    std::uint16_t HeaderLength = 0;
    std::uint16_t FileNameLength = 0;
    std::string Header;
    std::string FileName; // full path of the saved attachment file
};

// One message seen on a server. Record layout (offsets from the record start):
//     0    2  begin mark
//     2    1  status: the folder (0 inbox, 1 deleted, 2 killed) or 0x7F removed
//     3    8  TimeReceived (double)
//    11    1  ReadMark
//    12    2  Flags
//    14  128  Uidl, zero-padded, plain
//   142    1  Priority
//   143    8  DateSent (double)
//   151    4  Size
//   155    2  length of RuleDescription
//   157    2  length of HeaderText
//   159    2  number of text parts T
//   161    2  PreferredTextPart
//   163    2  number of attachments A
//   165  6×T  per text part: header length (2), text length (4)
//     …  4×A  per attachment: header length (2), file name length (2)
//     …       RuleDescription, HeaderText, per text part Header and Text,
//             per attachment Header and FileName: each its stored length in bytes
//     …    2  end mark
class TMessageRecord : public TSequentialDataFileRecord {
public:
    static constexpr std::int64_t kTimeReceivedOffset = 3;
    static constexpr std::int64_t kReadMarkOffset = 11;
    static constexpr std::int64_t kFlagsOffset = 12;
    static constexpr std::int64_t kUidlOffset = 14;
    static constexpr int kUidlSize = 128;
    static constexpr std::int64_t kPreferredTextPartOffset = 161;
    static constexpr std::int64_t kFixedSize = 165;
    static constexpr std::size_t kMaxTextLength = 65534;

    std::unique_ptr<TDataFileRecord> Clone() const override;
    void Read(TFileStream& stream) override;
    void Write(TFileStream& stream) override;
    // The fixed fields and the length tables (parts and attachments come back empty,
    // with their lengths); the texts are stepped over.
    void Skip(TFileStream& stream) override;
    bool IsStatusValid() const override;
    // The fixed fields, the length tables and the texts chosen by what (kRead... bits).
    void ReadSelected(TFileStream& stream, int what);
    // What Skip reads, from bytes in memory that start at the record's begin mark
    // (Position is left to the caller). Returns the record's length, setting EndMark
    // when the bytes reach it; 0 when the bytes end before the length tables; -1 when
    // the tables are damaged (a negative text length), so the record has no framing.
    std::int64_t ParseSummary(std::string_view bytes);

    TDateTime TimeReceived = 0;
    bool ReadMark = false;
    std::uint16_t Flags = 0;
    std::uint8_t Priority = 0; // 0 highest … 4 lowest
    TDateTime DateSent = 0;
    std::int32_t Size = 0;     // bytes on the server
    std::uint16_t PreferredTextPart = 0; // 1-based; 0 = none

    const std::string& Uidl() const { return UidlValue; }
    void SetUidl(const std::string& uidl); // cut to 127 bytes

    const std::string& RuleDescription() const { return RuleDescriptionValue; }
    std::uint16_t RuleDescriptionLength() const { return RuleDescriptionStored; }
    void SetRuleDescription(const std::string& text); // cut to kMaxTextLength

    const std::string& HeaderText() const { return HeaderTextValue; }
    std::uint16_t HeaderTextLength() const { return HeaderTextStored; }
    void SetHeaderText(const std::string& text); // cut to kMaxTextLength; refills Headers

    const std::vector<TTextPartInfo>& TextParts() const { return TextPartList; }
    const std::vector<TAttachmentPartInfo>& Attachments() const { return AttachmentList; }
    // Both cut the part's header to kMaxTextLength and set the lengths.
    void AddTextPart(TTextPartInfo info);
    void AddAttachmentPart(const TAttachmentPartInfo& info);
    void ClearParts();

    // Header fields by the header-list rule (every occurrence joined with CR LF).
    const THeaderList& Headers() const { return HeaderList; }
    std::string HeaderValue(std::string_view name) const { return HeaderList.Value(name); }
    std::string From() const { return HeaderValue("From"); }
    std::string To() const { return HeaderValue("To"); }
    std::string Cc() const { return HeaderValue("Cc"); }
    std::string Subject() const { return HeaderValue("Subject"); }
    std::string ContentType() const { return HeaderValue("Content-Type"); }
    // The part's own Content-Type, else the message's.
    std::string PartContentType(const TTextPartInfo& part) const;

    // Text views for the preview, the rule dialogs and the complaint sender.
    std::string PreferredText() const;
    std::string AllText() const;
    std::string CompressedText() const;
    std::string FormattedPreferredText() const;
    std::string FullText() const;
    std::string FormattedFullText() const;
    bool HasCompressibleText() const;
    bool HasFormattableText() const;

private:
    void ClearTexts();
    void DecodeFixed(const unsigned char* bytes, std::uint16_t& partCount, std::uint16_t& attachmentCount);
    bool DecodeLengthTables(const unsigned char* bytes, std::uint16_t partCount, std::uint16_t attachmentCount);
    std::int64_t StoredTextBytes() const;
    std::string BuildFullText(bool formatted) const;

    std::string UidlValue;
    std::string RuleDescriptionValue;
    std::uint16_t RuleDescriptionStored = 0;
    std::string HeaderTextValue;
    std::uint16_t HeaderTextStored = 0;
    std::vector<TTextPartInfo> TextPartList;
    std::vector<TAttachmentPartInfo> AttachmentList;
    THeaderList HeaderList;
};
