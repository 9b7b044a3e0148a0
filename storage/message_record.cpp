/*
 * Reads and writes message records in the layout given in the header: a 165-byte fixed part,
 * length tables for the parts and attachments, then every text in its stored length, then a
 * two-byte end mark. ReadSelected reads a record from a stream: it decodes the fixed part and the
 * tables, then reads or steps over each text through a lazy text reader. ParseSummary decodes the
 * same fixed part and tables from bytes in memory and works out the record's total length without
 * reading any text. Write builds the whole record in one little-endian buffer, starting at offset
 * 3, after the base class Write. The setters cut texts and set their stored lengths, so that Write
 * and both readers frame the record the same way.
 */
#include "storage/message_record.h"

#include "app/string_table.h"
#include "platform/mbcs.h"
#include "storage/header_field_value.h"
#include "storage/html_formatter.h"
#include "storage/text_compressor.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

// Part and attachment counts are stored in 16-bit fields, so AddTextPart and AddAttachmentPart
// stop adding at 65535 entries rather than let the count wrap.
constexpr std::size_t kMaxParts = std::numeric_limits<std::uint16_t>::max();

// Offsets of the fixed fields that are not written in place (see the layout in the header).
constexpr std::size_t kPriorityOffset = 142;
constexpr std::size_t kDateSentOffset = 143;
constexpr std::size_t kSizeOffset = 151;
constexpr std::size_t kRuleDescriptionLengthOffset = 155;
constexpr std::size_t kHeaderTextLengthOffset = 157;
constexpr std::size_t kPartCountOffset = 159;
constexpr std::size_t kAttachmentCountOffset = 163;

// Little-endian fields of the record's fixed part, by their offsets from its start.
class TFixedFields {
public:
    explicit TFixedFields(const unsigned char* bytes) : Bytes(bytes) {}

    std::uint8_t U8(std::size_t offset) const { return Bytes[offset]; }
    std::uint16_t U16(std::size_t offset) const
    {
        return static_cast<std::uint16_t>(Bytes[offset] | (Bytes[offset + 1] << 8));
    }
    std::uint32_t U32(std::size_t offset) const
    {
        return static_cast<std::uint32_t>(U16(offset)) | (static_cast<std::uint32_t>(U16(offset + 2)) << 16);
    }
    double Double(std::size_t offset) const
    {
        // The eight bytes are joined low word first and their bits copied into a double, so stored
        // IEEE bits read back the same on any host byte order.
        std::uint64_t bits = static_cast<std::uint64_t>(U32(offset)) | (static_cast<std::uint64_t>(U32(offset + 4)) << 32);
        double d;
        std::memcpy(&d, &bits, sizeof d);
        return d;
    }
    // A pointer into the fixed part with no guaranteed terminator; DecodeFixed bounds the Uidl
    // read with strnlen.
    const char* Text(std::size_t offset) const { return reinterpret_cast<const char*>(Bytes + offset); }

private:
    const unsigned char* Bytes;
};

// Little-endian output into one buffer, so that a record reaches the file in one write.
class TRecordBuffer {
public:
    // Every wider field is composed of U8 calls, low byte first, to match TFixedFields.
    void U8(std::uint8_t v) { Bytes += static_cast<char>(v); }
    void U16(std::uint16_t v)
    {
        U8(static_cast<std::uint8_t>(v));
        U8(static_cast<std::uint8_t>(v >> 8));
    }
    void U32(std::uint32_t v)
    {
        U16(static_cast<std::uint16_t>(v));
        U16(static_cast<std::uint16_t>(v >> 16));
    }
    void Double(double d)
    {
        std::uint64_t bits;
        std::memcpy(&bits, &d, sizeof bits);
        U32(static_cast<std::uint32_t>(bits));
        U32(static_cast<std::uint32_t>(bits >> 32));
    }
    // Exactly `length` bytes: the text's bytes, then zeros (the terminating zero).
    void StoredText(const std::string& text, std::int64_t length)
    {
        // A stored length of 0 means the text has no bytes at all, not even a terminator.
        if (length <= 0)
            return;
        // At most length - 1 text bytes are kept, so at least one zero follows and the output is
        // exactly the stored length. For example, "abc" with length 6 gives "abc" and three zeros,
        // and the reader's framing stays right.
        std::size_t n = std::min(text.size(), static_cast<std::size_t>(length - 1));
        Bytes.append(text, 0, n);
        Bytes.append(static_cast<std::size_t>(length) - n, '\0');
    }

    std::string Bytes;
};

// Text already within max is returned unchanged; longer text is cut at the length that
// FittingLength gives for max.
std::string CutText(const std::string& text, std::size_t max)
{
    return text.size() <= max ? text : text.substr(0, FittingLength(text, max));
}

// Adds one byte for the terminating zero, so empty text stores 1, not 0. Callers cut texts to
// kMaxTextLength (65534) first, which keeps the result within 65535.
std::uint16_t StoredLength16(const std::string& text)
{
    return static_cast<std::uint16_t>(text.size() + 1);
}

// Steps over texts lazily, so that a run of unread texts costs one seek; a text is
// read only when its length fits in what remains of the file.
class TTextReader {
public:
    explicit TTextReader(TFileStream& stream) : Stream(stream) {}

    // Only adds to the pending distance; Settle turns a run of skips into one relative seek.
    void Skip(std::int64_t length) { Pending += length; }

    // The text stored in `length` bytes (its bytes and the terminating zero).
    std::string Read(std::int64_t length)
    {
        // Pending skips are applied first, so the position taken below is where this text starts.
        Settle();
        std::string text;
        if (length <= 0 || !Stream.Good())
            return text;
        std::int64_t position = Stream.Position();
        // The file size is found once per reader, and the stream is sent back to where it was.
        if (FileSize < 0) {
            FileSize = Stream.SeekEnd();
            Stream.Seek(position);
        }
        // A damaged length larger than what remains of the file fails the stream instead of
        // allocating and reading past the end; for example, a text length of 2 billion in a short
        // file.
        if (length > FileSize - position) {
            Stream.SetFailed();
            return text;
        }
        text.resize(static_cast<std::size_t>(length));
        Stream.ReadBytes(text.data(), text.size());
        if (!Stream.Good())
            return std::string();
        // Drops the last stored byte, the terminating zero.
        text.pop_back();
        return text;
    }

    void Settle()
    {
        // A failed stream is not moved, but the pending distance is cleared either way.
        if (Pending != 0 && Stream.Good())
            Stream.SeekRelative(Pending);
        Pending = 0;
    }

private:
    TFileStream& Stream;
    std::int64_t Pending = 0;
    std::int64_t FileSize = -1;
};

} // namespace

// Returns a new default record, not a copy of this record's fields.
std::unique_ptr<TDataFileRecord> TMessageRecord::Clone() const
{
    return std::make_unique<TMessageRecord>();
}

// Only the three folder values and kDeleted are valid status bytes.
bool TMessageRecord::IsStatusValid() const
{
    return Status == kInboxFolder || Status == kDeletedFolder || Status == kKilledFolder || Status == kDeleted;
}

// kReadAllParts already covers the preferred part, so kReadPreferredPart is not needed here.
void TMessageRecord::Read(TFileStream& stream)
{
    ReadSelected(stream, kReadRuleDescription | kReadHeaderText | kReadAllParts | kReadAttachments);
}

// With no kRead bits set, the fixed fields and tables are decoded, every text is stepped over, and
// the end mark is still read.
void TMessageRecord::Skip(TFileStream& stream)
{
    ReadSelected(stream, 0);
}

// bytes must hold kFixedSize bytes. The counts go out through parameters because the lists are
// sized later, by DecodeLengthTables.
void TMessageRecord::DecodeFixed(const unsigned char* bytes, std::uint16_t& partCount,
                                 std::uint16_t& attachmentCount)
{
    TFixedFields f(bytes);
    BeginMark = f.U16(0);
    Status = f.U8(2);
    TimeReceived = f.Double(kTimeReceivedOffset);
    ReadMark = f.U8(kReadMarkOffset) != 0;
    Flags = f.U16(kFlagsOffset);
    // strnlen stops at 127 bytes, so a Uidl field with no zero cannot run into Priority.
    UidlValue.assign(f.Text(kUidlOffset), strnlen(f.Text(kUidlOffset), kUidlSize - 1));
    Priority = f.U8(kPriorityOffset);
    DateSent = f.Double(kDateSentOffset);
    Size = static_cast<std::int32_t>(f.U32(kSizeOffset));
    RuleDescriptionStored = f.U16(kRuleDescriptionLengthOffset);
    HeaderTextStored = f.U16(kHeaderTextLengthOffset);
    partCount = f.U16(kPartCountOffset);
    PreferredTextPart = f.U16(kPreferredTextPartOffset);
    attachmentCount = f.U16(kAttachmentCountOffset);
}

bool TMessageRecord::DecodeLengthTables(const unsigned char* bytes, std::uint16_t partCount,
                                        std::uint16_t attachmentCount)
{
    TFixedFields f(bytes);
    std::size_t offset = 0;
    // Offsets here start at the beginning of the tables: 6 bytes per text part, then 4 per
    // attachment.
    TextPartList.resize(partCount);
    for (TTextPartInfo& part : TextPartList) {
        part.HeaderLength = f.U16(offset);
        part.TextLength = static_cast<std::int32_t>(f.U32(offset + 2));
        offset += 6;
        if (part.TextLength < 0) {
            // No framing to step over: the caller ends the scan rather than seek anywhere.
            TextPartList.clear();
            return false;
        }
    }
    AttachmentList.resize(attachmentCount);
    for (TAttachmentPartInfo& attachment : AttachmentList) {
        attachment.HeaderLength = f.U16(offset);
        attachment.FileNameLength = f.U16(offset + 2);
        offset += 4;
    }
    return true;
}

std::int64_t TMessageRecord::StoredTextBytes() const
{
    // Adds up the stored bytes of every text, widened to 64 bits so many large parts cannot
    // overflow. For example, rule 10 + header 200 + one part of 30 + 500 gives 740.
    std::int64_t total = RuleDescriptionStored + HeaderTextStored;
    for (const TTextPartInfo& part : TextPartList)
        total += part.HeaderLength + static_cast<std::int64_t>(part.TextLength);
    for (const TAttachmentPartInfo& attachment : AttachmentList)
        total += attachment.HeaderLength + attachment.FileNameLength;
    return total;
}

void TMessageRecord::ClearTexts()
{
    RuleDescriptionValue.clear();
    HeaderTextValue.clear();
    HeaderList.Clear();
    TextPartList.clear();
    AttachmentList.clear();
    EndMark = 0;
}

void TMessageRecord::ReadSelected(TFileStream& stream, int what)
{
    ClearTexts();
    // Position is the record start even when the read below fails.
    Position = stream.Position();
    unsigned char fixed[kFixedSize];
    stream.ReadBytes(fixed, sizeof fixed);
    // On a short read the texts stay cleared and the stream is left failed for the caller.
    if (!stream.Good())
        return;
    std::uint16_t partCount = 0;
    std::uint16_t attachmentCount = 0;
    DecodeFixed(fixed, partCount, attachmentCount);
    // At most 64 K entries each: bounded whatever the counts say.
    std::vector<unsigned char> tables(partCount * 6u + attachmentCount * 4u);
    stream.ReadBytes(tables.data(), tables.size());
    // SetFailed makes the caller end its scan: with a negative text length, there is no way to
    // find where the record ends.
    if (!stream.Good() || !DecodeLengthTables(tables.data(), partCount, attachmentCount)) {
        stream.SetFailed();
        return;
    }

    TTextReader texts(stream);
    // Each text is either read into its field or added to the pending skip, so the stream always
    // advances by its stored length.
    auto text = [&](bool wanted, std::int64_t length, std::string& into) {
        if (wanted)
            into = texts.Read(length);
        else
            texts.Skip(length);
    };
    text(what & kReadRuleDescription, RuleDescriptionStored, RuleDescriptionValue);
    text(what & kReadHeaderText, HeaderTextStored, HeaderTextValue);
    for (std::size_t i = 0; i < TextPartList.size(); ++i) {
        // PreferredTextPart is 1-based, so part i is chosen when i + 1 equals it; 0 chooses none.
        // Parts not wanted keep their lengths but have empty texts.
        bool wanted = (what & kReadAllParts) || ((what & kReadPreferredPart) && i + 1 == PreferredTextPart);
        TTextPartInfo& part = TextPartList[i];
        text(wanted, part.HeaderLength, part.Header);
        text(wanted, part.TextLength, part.Text);
    }
    for (TAttachmentPartInfo& attachment : AttachmentList) {
        text(what & kReadAttachments, attachment.HeaderLength, attachment.Header);
        text(what & kReadAttachments, attachment.FileNameLength, attachment.FileName);
    }
    // Pending skips must be applied before the end mark is read, or it would be read from inside
    // the texts.
    texts.Settle();
    ReadEndMark(stream);
    // The header list is parsed only when the header text was read; otherwise ClearTexts left it
    // empty.
    if (what & kReadHeaderText)
        HeaderList.Parse(HeaderTextValue);
}

std::int64_t TMessageRecord::ParseSummary(std::string_view bytes)
{
    ClearTexts();
    // Returns 0 for too few bytes, so the caller can fetch a larger window and try again.
    if (bytes.size() < static_cast<std::size_t>(kFixedSize))
        return 0;
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    std::uint16_t partCount = 0;
    std::uint16_t attachmentCount = 0;
    DecodeFixed(data, partCount, attachmentCount);
    std::size_t tables = partCount * 6u + attachmentCount * 4u;
    if (bytes.size() < kFixedSize + tables)
        return 0;
    if (!DecodeLengthTables(data + kFixedSize, partCount, attachmentCount))
        return -1;
    // Adds the fixed part, the tables, the texts and the end mark. For example, one part and no
    // attachments with 740 text bytes gives 165 + 6 + 740 + 2 = 913.
    std::int64_t length = kFixedSize + static_cast<std::int64_t>(tables) + StoredTextBytes() + 2;
    // When the bytes stop short of the end mark, EndMark stays 0, but the length is still
    // returned.
    if (length <= static_cast<std::int64_t>(bytes.size()))
        EndMark = TFixedFields(data).U16(static_cast<std::size_t>(length - 2));
    return length;
}

void TMessageRecord::Write(TFileStream& stream)
{
    TSequentialDataFileRecord::Write(stream);
    TRecordBuffer b;
    // The buffer starts at TimeReceived, offset 3; the base class Write called above covers the
    // bytes before it.
    b.Double(TimeReceived);
    b.U8(ReadMark ? 1 : 0);
    b.U16(Flags);
    // The Uidl field is always kUidlSize bytes: up to 127 bytes of text, then zeros. For example,
    // a 10-byte Uidl is followed by 118 zeros.
    b.Bytes.append(UidlValue, 0, kUidlSize - 1);
    b.Bytes.append(kUidlSize - std::min<std::size_t>(UidlValue.size(), kUidlSize - 1), '\0');
    b.U8(Priority);
    b.Double(DateSent);
    b.U32(static_cast<std::uint32_t>(Size));
    // The stored lengths are written as they are, not recomputed from the texts; StoredText below
    // pads or cuts each text to them, so the framing holds.
    b.U16(RuleDescriptionStored);
    b.U16(HeaderTextStored);
    // Counts are cast to 16 bits; going through AddTextPart and AddAttachmentPart keeps them
    // within kMaxParts.
    b.U16(static_cast<std::uint16_t>(TextPartList.size()));
    b.U16(PreferredTextPart);
    b.U16(static_cast<std::uint16_t>(AttachmentList.size()));
    for (const TTextPartInfo& part : TextPartList) {
        b.U16(part.HeaderLength);
        b.U32(static_cast<std::uint32_t>(part.TextLength));
    }
    for (const TAttachmentPartInfo& attachment : AttachmentList) {
        b.U16(attachment.HeaderLength);
        b.U16(attachment.FileNameLength);
    }
    b.StoredText(RuleDescriptionValue, RuleDescriptionStored);
    b.StoredText(HeaderTextValue, HeaderTextStored);
    for (const TTextPartInfo& part : TextPartList) {
        b.StoredText(part.Header, part.HeaderLength);
        b.StoredText(part.Text, part.TextLength);
    }
    for (const TAttachmentPartInfo& attachment : AttachmentList) {
        b.StoredText(attachment.Header, attachment.HeaderLength);
        b.StoredText(attachment.FileName, attachment.FileNameLength);
    }
    b.U16(kEndMark);
    // The whole record goes out in a single write.
    stream.WriteBytes(b.Bytes.data(), b.Bytes.size());
}

void TMessageRecord::SetUidl(const std::string& uidl)
{
    // Cut to 127 bytes, so the 128-byte field always keeps a terminating zero.
    UidlValue = CutText(uidl, kUidlSize - 1);
}

void TMessageRecord::SetRuleDescription(const std::string& text)
{
    RuleDescriptionValue = CutText(text, kMaxTextLength);
    // The stored length follows the cut text; the longest, 65534 bytes, stores 65535.
    RuleDescriptionStored = StoredLength16(RuleDescriptionValue);
}

void TMessageRecord::SetHeaderText(const std::string& text)
{
    HeaderTextValue = CutText(text, kMaxTextLength);
    HeaderTextStored = StoredLength16(HeaderTextValue);
    // The header list is refilled here, so header lookups match the new text at once.
    HeaderList.Parse(HeaderTextValue);
}

void TMessageRecord::AddTextPart(TTextPartInfo part)
{
    // Parts beyond kMaxParts are dropped without notice.
    if (TextPartList.size() >= kMaxParts)
        return;
    part.Header = CutText(part.Header, kMaxTextLength);
    part.HeaderLength = StoredLength16(part.Header);
    // Only the part's header is cut to kMaxTextLength. The body may be up to INT32_MAX - 1 bytes,
    // so that TextLength (size + 1) stays positive; DecodeLengthTables rejects negative lengths as
    // damage.
    if (part.Text.size() >= static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
        part.Text.resize(static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()) - 1);
    part.TextLength = static_cast<std::int32_t>(part.Text.size() + 1);
    TextPartList.push_back(std::move(part));
}

void TMessageRecord::AddAttachmentPart(const TAttachmentPartInfo& info)
{
    if (AttachmentList.size() >= kMaxParts)
        return;
    TAttachmentPartInfo attachment = info;
    attachment.Header = CutText(info.Header, kMaxTextLength);
    attachment.HeaderLength = StoredLength16(attachment.Header);
    attachment.FileName = CutText(info.FileName, kMaxTextLength);
    attachment.FileNameLength = StoredLength16(attachment.FileName);
    AttachmentList.push_back(std::move(attachment));
}

void TMessageRecord::ClearParts()
{
    TextPartList.clear();
    AttachmentList.clear();
}

std::string TMessageRecord::PartContentType(const TTextPartInfo& part) const
{
    // Falls back to the message's Content-Type when the part's own header has none.
    std::string own = HeaderFieldValue(part.Header, "Content-Type");
    return own.empty() ? ContentType() : own;
}

std::string TMessageRecord::PreferredText() const
{
    // With 0, or an index past the last part, the result is empty.
    if (PreferredTextPart == 0 || PreferredTextPart > TextPartList.size())
        return std::string();
    return TextPartList[PreferredTextPart - 1].Text;
}

std::string TMessageRecord::AllText() const
{
    std::string out;
    // Parts are joined with CR LF and no separator after the last one.
    for (std::size_t i = 0; i < TextPartList.size(); ++i) {
        if (i > 0)
            out += "\r\n";
        out += TextPartList[i].Text;
    }
    return out;
}

std::string TMessageRecord::CompressedText() const
{
    std::string out;
    for (std::size_t i = 0; i < TextPartList.size(); ++i) {
        if (i > 0)
            out += "\r\n";
        // Each part is compressed by its own content type, falling back to the message's.
        out += TTextCompressor::CompressText(TextPartList[i].Text, PartContentType(TextPartList[i]));
    }
    return out;
}

std::string TMessageRecord::FormattedPreferredText() const
{
    if (PreferredTextPart == 0 || PreferredTextPart > TextPartList.size())
        return std::string();
    const TTextPartInfo& part = TextPartList[PreferredTextPart - 1];
    return THtmlFormatter::FormatText(part.Text, PartContentType(part));
}

std::string TMessageRecord::BuildFullText(bool formatted) const
{
    // Builds a labelled text: each part with its header lines (no blank line when a part has no
    // header), then the raw header text, then attachment headers only when there are attachments.
    // formatted passes each body through THtmlFormatter by its content type.
    std::string out = LoadMessageText(1250); // "邮件正文:"
    for (const TTextPartInfo& part : TextPartList) {
        out += "\r\n\r\n";
        out += part.Header;
        if (!part.Header.empty())
            out += "\r\n";
        out += formatted ? THtmlFormatter::FormatText(part.Text, PartContentType(part)) : part.Text;
    }
    out += "\r\n\r\n";
    out += LoadMessageText(1251); // "邮件头:"
    out += "\r\n\r\n";
    out += HeaderTextValue;
    if (!AttachmentList.empty()) {
        out += "\r\n\r\n";
        out += LoadMessageText(1252); // "附件:"
        out += "\r\n";
        for (const TAttachmentPartInfo& attachment : AttachmentList) {
            out += "\r\n";
            out += attachment.Header;
        }
    }
    return out;
}

std::string TMessageRecord::FullText() const
{
    return BuildFullText(false);
}

std::string TMessageRecord::FormattedFullText() const
{
    return BuildFullText(true);
}

bool TMessageRecord::HasCompressibleText() const
{
    // True when any part's content type, its own or the message's, can be compressed; false when
    // there are no parts.
    return std::any_of(TextPartList.begin(), TextPartList.end(),
                       [&](const TTextPartInfo& part) { return TTextCompressor::CanCompress(PartContentType(part)); });
}

bool TMessageRecord::HasFormattableText() const
{
    // True when any part's content type can be formatted; false when there are no parts.
    return std::any_of(TextPartList.begin(), TextPartList.end(),
                       [&](const TTextPartInfo& part) { return THtmlFormatter::CanFormat(PartContentType(part)); });
}
