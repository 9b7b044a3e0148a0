#include "checking/message_reader.h"

#include "app/date_time.h"
#include "app/mime_library.h"
#include "app/utilities.h"
#include "filtering/header_analysis.h"
#include "platform/codec.h"
#include "platform/mbcs.h"
#include "storage/html_format_mail.h"
#include "storage/message_record.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <memory>
#include <vector>

#include <gmime/gmime.h>

namespace {

// Sent dates before 1980-01-01 are taken as unreadable.
constexpr TDateTime kEarliestSentDate = 29221;
constexpr std::uint8_t kNormalPriority = 2;

struct TUnref {
    void operator()(gpointer object) const
    {
        if (object)
            g_object_unref(object);
    }
};
template <typename T>
using TGObject = std::unique_ptr<T, TUnref>;

void Lines(std::string_view text, std::vector<std::string_view>& lines)
{
    lines.clear();
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.push_back(line);
        pos = end + 1;
    }
}

// Line ends as CR LF, trailing line breaks dropped.
std::string CrLfText(std::string_view text)
{
    std::vector<std::string_view> lines;
    Lines(text, lines);
    while (!lines.empty() && lines.back().empty())
        lines.pop_back();
    std::string out;
    out.reserve(text.size() + lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0)
            out += "\r\n";
        out += lines[i];
    }
    return out;
}

bool IsBlank(std::string_view text)
{
    for (unsigned char c : text)
        if (c > ' ')
            return false;
    return true;
}

bool NeedsDecoding(std::string_view field)
{
    if (field.find("=?") != std::string_view::npos)
        return true;
    for (unsigned char c : field)
        if (c >= 0x80)
            return true;
    return false;
}

// One field with its continuation lines, encoded words decoded into the code page. A
// line break inside a decoded word continues the field: it must never start a field
// of its own, or a subject could forge a sender.
std::string DecodedField(const std::string& field)
{
    std::string decoded = DecodeHeaderWords(field);
    std::string out;
    std::size_t pos = 0;
    while (pos <= decoded.size()) {
        // By hand: find_first_of calls memchr on the two characters for every byte.
        std::size_t end = pos;
        while (end < decoded.size() && decoded[end] != '\r' && decoded[end] != '\n')
            ++end;
        std::string_view line = std::string_view(decoded).substr(pos, end - pos);
        if (!line.empty() || pos == 0) {
            if (pos > 0) {
                out += "\r\n";
                if (line[0] != ' ' && line[0] != '\t')
                    out += ' ';
            }
            out += line;
        }
        pos = end + 1;
    }
    return out;
}

// Header lines (LF or CR LF) as the record keeps them: CR LF separated, words decoded.
// Built in place: only a field that needs decoding is copied out and back.
std::string HeaderText(std::string_view headerLines)
{
    std::string out;
    out.reserve(headerLines.size());
    std::size_t fieldStart = std::string::npos;
    auto flush = [&] {
        if (fieldStart == std::string::npos)
            return;
        if (NeedsDecoding(std::string_view(out).substr(fieldStart))) {
            const std::string field = out.substr(fieldStart);
            out.resize(fieldStart);
            out += DecodedField(field);
        }
        fieldStart = std::string::npos;
    };
    std::size_t pos = 0;
    while (pos < headerLines.size()) {
        std::size_t end = headerLines.find('\n', pos);
        if (end == std::string_view::npos)
            end = headerLines.size();
        std::string_view line = headerLines.substr(pos, end - pos);
        pos = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.empty())
            continue;
        if ((line[0] == ' ' || line[0] == '\t') && fieldStart != std::string::npos) {
            out += "\r\n";
            out += line;
            continue;
        }
        flush();
        if (!out.empty())
            out += "\r\n";
        fieldStart = out.size();
        out += line;
    }
    flush();
    return out;
}

// The raw header lines (up to the first empty line) and the body after them.
void SplitMessage(std::string_view raw, std::string_view& header, std::string_view& body)
{
    std::size_t pos = 0;
    while (pos < raw.size()) {
        std::size_t end = raw.find('\n', pos);
        if (end == std::string_view::npos)
            break;
        std::string_view line = raw.substr(pos, end - pos);
        if (line.empty() || line == "\r") {
            header = raw.substr(0, pos);
            body = raw.substr(end + 1);
            return;
        }
        pos = end + 1;
    }
    header = raw;
    body = std::string_view();
}

// "Name:" with a name of printable ASCII, as a header field starts.
std::size_t FieldNameEnd(std::string_view line)
{
    const std::size_t colon = line.find(':');
    if (colon == 0 || colon == std::string_view::npos)
        return std::string_view::npos;
    for (unsigned char c : line.substr(0, colon))
        if (c < 0x21 || c > 0x7E)
            return std::string_view::npos;
    return colon;
}

bool MentionsContent(std::string_view line)
{
    constexpr std::string_view kContent = "content-";
    return std::search(line.begin(), line.end(), kContent.begin(), kContent.end(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) == b;
           }) != line.end();
}

// A content field's value that starts with kind ("text/" …) and a subtype, and names no file.
bool ValueIs(std::string_view value, std::string_view kind)
{
    const std::string lower = AnsiLowerCase(value);
    const std::size_t start = lower.find_first_not_of(" \t\r\n");
    if (start == std::string::npos || lower.compare(start, kind.size(), kind) != 0)
        return false;
    const std::size_t next = start + kind.size();
    const bool more = kind.back() != '/' || (next < lower.size() && std::isalnum(static_cast<unsigned char>(lower[next])));
    return more && lower.find("name") == std::string::npos;
}

// Whether the MIME parser would find nothing but an empty text in a header with nothing
// after it (TOP n 0): at most one content type, text or multipart, no attachment, no file
// named, and no line that the parser might take for a content field but those. Anything
// else is left to the parser.
bool HeaderHoldsNoPart(std::string_view header)
{
    if (header.find('\0') != std::string_view::npos)
        return false;
    std::string type, disposition;
    int types = 0, dispositions = 0;
    std::string* value = nullptr;
    bool inField = false; // the last line not a continuation started a field
    std::size_t pos = 0;
    while (pos < header.size()) {
        std::size_t end = header.find('\n', pos);
        if (end == std::string_view::npos)
            end = header.size();
        const bool first = pos == 0;
        std::string_view line = header.substr(pos, end - pos);
        pos = end + 1;
        if (!first && !line.empty() && (line[0] == ' ' || line[0] == '\t')) {
            if (value)
                *value += line;
            else if (!inField && MentionsContent(line))
                return false;
            continue;
        }
        const std::size_t colon = FieldNameEnd(line);
        inField = colon != std::string_view::npos;
        if (!inField) {
            // The parser passes over a line that is no field (an mbox "From " line …);
            // one it might take for a content field is left to it.
            if (MentionsContent(line))
                return false;
            value = nullptr;
            continue;
        }
        const std::string_view name = line.substr(0, colon);
        value = AnsiSameText(name, "Content-Type")          ? (++types, &type)
                : AnsiSameText(name, "Content-Disposition") ? (++dispositions, &disposition)
                                                            : nullptr;
        if (value)
            value->assign(line.substr(colon + 1));
    }
    if (types > 1 || dispositions > 1)
        return false;
    if (types == 1 && !ValueIs(type, "text/") && !ValueIs(type, "multipart/"))
        return false;
    return dispositions == 0 || ValueIs(disposition, "inline");
}

bool NameStartsWith(std::string_view name, std::string_view start)
{
    return name.size() >= start.size() && AnsiSameText(name.substr(0, start.size()), start);
}

std::uint8_t PriorityOf(const TMessageRecord& record)
{
    // "X-Priority: 1 (Highest)" … "5 (Lowest)".
    std::string number = record.HeaderValue("X-Priority");
    std::size_t digit = number.find_first_not_of(" \t");
    if (digit != std::string::npos && number[digit] >= '1' && number[digit] <= '5')
        return static_cast<std::uint8_t>(number[digit] - '1');
    for (const char* name : {"X-MSMail-Priority", "Importance", "Priority"}) {
        std::string word = AnsiLowerCase(record.HeaderValue(name));
        if (word.find("non-urgent") != std::string::npos || word.find("low") != std::string::npos)
            return 3;
        if (word.find("urgent") != std::string::npos || word.find("high") != std::string::npos)
            return 1;
    }
    return kNormalPriority;
}

std::string_view StreamBytes(GMimeStream* stream)
{
    GByteArray* bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(stream));
    return bytes ? std::string_view(reinterpret_cast<const char*>(bytes->data), bytes->len) : std::string_view();
}

// A leaf's content with its transfer encoding undone; an attached message as it stands.
// The stream holds the bytes, so that a large text is converted without another copy.
TGObject<GMimeStream> ContentOf(GMimeObject* leaf)
{
    TGObject<GMimeStream> stream(g_mime_stream_mem_new());
    if (GMIME_IS_MESSAGE_PART(leaf)) {
        GMimeMessage* message = g_mime_message_part_get_message(GMIME_MESSAGE_PART(leaf));
        if (message)
            g_mime_object_write_to_stream(GMIME_OBJECT(message), nullptr, stream.get());
    } else if (GMIME_IS_PART(leaf)) {
        GMimeDataWrapper* content = g_mime_part_get_content(GMIME_PART(leaf));
        if (content)
            g_mime_data_wrapper_write_to_stream(content, stream.get());
    }
    return stream;
}

std::string MimeType(GMimeObject* object)
{
    GMimeContentType* type = g_mime_object_get_content_type(object);
    char* name = type ? g_mime_content_type_get_mime_type(type) : nullptr;
    std::string out = name ? AnsiLowerCase(name) : std::string("text/plain");
    g_free(name);
    return out;
}

// A declared charset (null: none) by iconv's name, lower-cased. The library knows the
// names mail uses for iconv's charsets (ks_c_5601-1987 …).
std::string IconvCharset(const char* declared)
{
    return declared ? AnsiLowerCase(g_mime_charset_iconv_name(declared)) : std::string();
}

// Mail labelled GB2312 often carries GBK characters: the whole family is read as the
// code page, their common superset.
bool IsCodePageFamily(const std::string& charset)
{
    for (const char* family : {"gb2312", "gbk", "x-gbk", "cp936", "euc-cn", "x-euc-cn", "gb18030"})
        if (charset == family)
            return true;
    return false;
}

// Text in its declared charset, in the code page with CR LF line ends.
std::string TextOf(GMimeObject* leaf)
{
    const std::string charset = IconvCharset(g_mime_object_get_content_type_parameter(leaf, "charset"));
    std::string converted;
    {
        TGObject<GMimeStream> content = ContentOf(leaf);
        const std::string_view text = StreamBytes(content.get());
        if (IsCodePageFamily(charset))
            return CrLfText(text);
        converted = CharsetToCodePage(text, charset);
    }
    // The decoded bytes are freed before the line ends are rewritten.
    return CrLfText(converted);
}

// Whether the header lines the parser would be given (MimeHeaderLines) make the message
// one text part whose body is its text as it stands: well-formed fields after an mbox
// "From " line, if any; of the content fields at most one Content-Type (text, naming no
// file), one Content-Transfer-Encoding of 7bit, 8bit or binary and one inline
// Content-Disposition naming no file, besides a description, language or class. Then
// charset is the declared one as IconvCharset gives it.
bool IsPlainTextBody(std::string_view mimeHeader, std::string& charset)
{
    if (mimeHeader.find('\0') != std::string_view::npos)
        return false;
    std::string contentType, encoding, disposition;
    int types = 0, encodings = 0, dispositions = 0;
    std::string* value = nullptr;
    bool inField = false;
    std::size_t pos = 0;
    while (pos < mimeHeader.size()) {
        std::size_t end = mimeHeader.find('\n', pos);
        end = end == std::string_view::npos ? mimeHeader.size() : end + 1;
        const std::string_view line = mimeHeader.substr(pos, end - pos);
        const bool first = pos == 0;
        pos = end;
        if (!first && (line[0] == ' ' || line[0] == '\t')) {
            if (!inField)
                return false;
            if (value)
                *value += line;
            continue;
        }
        const std::size_t colon = FieldNameEnd(line);
        if (colon == std::string_view::npos) {
            // The parser passes over an mbox "From " line before the fields.
            if (first && line.starts_with("From ") && !MentionsContent(line))
                continue;
            return false;
        }
        inField = true;
        const std::string_view name = line.substr(0, colon);
        value = AnsiSameText(name, "Content-Type")                ? (++types, &contentType)
                : AnsiSameText(name, "Content-Transfer-Encoding") ? (++encodings, &encoding)
                : AnsiSameText(name, "Content-Disposition")       ? (++dispositions, &disposition)
                                                                  : nullptr;
        if (value)
            value->assign(line.substr(colon + 1));
        else if (NameStartsWith(name, "Content-") && !AnsiSameText(name, "Content-Description")
                 && !AnsiSameText(name, "Content-Language") && !AnsiSameText(name, "Content-Class"))
            return false;
    }
    if (types > 1 || encodings > 1 || dispositions > 1)
        return false;
    if (encodings == 1) {
        const std::size_t start = encoding.find_first_not_of(" \t\r\n");
        const std::size_t last = encoding.find_last_not_of(" \t\r\n");
        const std::string word = start == std::string::npos ? std::string() : AnsiLowerCase(encoding.substr(start, last + 1 - start));
        if (word != "7bit" && word != "8bit" && word != "binary")
            return false;
    }
    if (dispositions == 1) {
        const TGObject<GMimeContentDisposition> parsed(g_mime_content_disposition_parse(nullptr, disposition.c_str()));
        if (!parsed || g_mime_content_disposition_is_attachment(parsed.get())
            || g_mime_content_disposition_get_parameter(parsed.get(), "filename"))
            return false;
    }
    charset.clear();
    if (types == 0)
        return true;
    const TGObject<GMimeContentType> type(g_mime_content_type_parse(nullptr, contentType.c_str()));
    if (!type || !g_mime_content_type_is_type(type.get(), "text", "*") || g_mime_content_type_get_parameter(type.get(), "name"))
        return false;
    charset = IconvCharset(g_mime_content_type_get_parameter(type.get(), "charset"));
    return true;
}

bool IsAttachment(GMimeObject* leaf)
{
    if (!GMIME_IS_PART(leaf))
        return true;
    GMimeContentDisposition* disposition = g_mime_object_get_content_disposition(leaf);
    if (disposition && g_mime_content_disposition_is_attachment(disposition))
        return true;
    if (g_mime_part_get_filename(GMIME_PART(leaf)))
        return true;
    GMimeContentType* type = g_mime_object_get_content_type(leaf);
    return type && !g_mime_content_type_is_type(type, "text", "*");
}

// The leaves of the part tree in message order, walked without recursion so that deep
// nesting cannot exhaust the stack.
std::vector<GMimeObject*> Leaves(GMimeObject* top)
{
    std::vector<GMimeObject*> leaves, pending{top};
    while (!pending.empty()) {
        GMimeObject* object = pending.back();
        pending.pop_back();
        if (!object)
            continue;
        if (GMIME_IS_MULTIPART(object)) {
            GMimeMultipart* multipart = GMIME_MULTIPART(object);
            for (int i = g_mime_multipart_get_count(multipart) - 1; i >= 0; --i)
                pending.push_back(g_mime_multipart_get_part(multipart, i));
        } else {
            leaves.push_back(object);
        }
    }
    return leaves;
}

std::string PartHeaderText(GMimeObject* leaf)
{
    char* headers = g_mime_object_get_headers(leaf, nullptr);
    std::string text = headers ? HeaderText(headers) : std::string();
    g_free(headers);
    return text;
}

// "yymmddhhnn" of the sent date.
std::string DatedName(TDateTime date)
{
    int year, month, day, hour, minute, second, millisecond;
    DecodeDate(date, year, month, day);
    DecodeTime(date, hour, minute, second, millisecond);
    char name[32];
    std::snprintf(name, sizeof name, "%02d%02d%02d%02d%02d", year % 100, month, day, hour, minute);
    return name;
}

bool WriteFile(const std::string& path, std::string_view bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out.flush());
}

// Frees an array that borrowed its bytes, leaving the bytes alone.
struct TGiveBack {
    void operator()(GByteArray* array) const
    {
        g_byte_array_steal(array, nullptr);
        g_byte_array_unref(array);
    }
};
using TBorrowed = std::unique_ptr<GByteArray, TGiveBack>;

// A stream over bytes that stay where they are: a copy would double what a large message
// takes. The array only borrows them; it must outlive every object made from the stream.
TGObject<GMimeStream> BorrowingStream(std::string_view bytes, TBorrowed& array)
{
    array.reset(g_byte_array_new_take(reinterpret_cast<guint8*>(const_cast<char*>(bytes.data())), bytes.size()));
    TGObject<GMimeStream> stream(g_mime_stream_mem_new_with_byte_array(array.get()));
    g_mime_stream_mem_set_owner(GMIME_STREAM_MEM(stream.get()), FALSE);
    return stream;
}

} // namespace

std::string MimeHeaderLines(std::string_view header)
{
    std::string kept;
    bool keeping = true;
    std::size_t pos = 0;
    while (pos < header.size()) {
        std::size_t end = header.find('\n', pos);
        end = end == std::string_view::npos ? header.size() : end + 1;
        const std::string_view line = header.substr(pos, end - pos);
        if (pos == 0 || (line[0] != ' ' && line[0] != '\t')) {
            const std::size_t colon = FieldNameEnd(line);
            const std::string_view name = line.substr(0, colon);
            if (colon != std::string_view::npos)
                keeping = NameStartsWith(name, "Content-") || AnsiSameText(name, "MIME-Version");
            else if (pos == 0 || MentionsContent(line))
                keeping = true; // the first line, or one the parser might take for a content field
            // Any other line that is no field goes with the field before it.
        }
        if (keeping)
            kept += line;
        pos = end;
    }
    // Of no line at all the parser makes no message.
    return kept.empty() ? std::string(header) : kept;
}

TMessageReader::TMessageReader(std::string attachmentsFolder, const THtmlFormatMail& htmlFormat)
    : AttachmentsFolder(std::move(attachmentsFolder)), HtmlFormat(htmlFormat)
{
}

bool TMessageReader::Read(std::string_view raw, const std::string& uidl, std::int32_t size,
                          TMessageRecord& record)
{
    InitMimeLibrary();
    std::string_view rawHeader, rawBody;
    SplitMessage(raw, rawHeader, rawBody);

    record.TimeReceived = Now();
    record.ReadMark = false;
    record.Size = size;
    record.SetHeaderText(HeaderText(rawHeader));
    record.Priority = PriorityOf(record);
    record.DateSent = ReceivedDate(record.HeaderValue("Received"));
    if (record.DateSent < kEarliestSentDate)
        record.DateSent = record.TimeReceived;
    record.SetUidl(uidl);
    record.PreferredTextPart = 0;
    record.ClearParts();

    // A header alone is read without the parser, which would find an empty text and
    // costs more than the rest of the message's reading.
    if (rawBody.empty() && HeaderHoldsNoPart(rawHeader)) {
        record.AddTextPart(TTextPartInfo());
        record.PreferredTextPart = 1;
        return true;
    }

    // The parser reads the message where it stands, given only the header lines it builds
    // the parts from: the header text is ours already. A header cut off before its end
    // goes whole: the parser may make no message of it, and must make none of ours either.
    const std::string mimeHeader = rawHeader.size() < raw.size() ? MimeHeaderLines(rawHeader) : std::string();

    // Most mail is one text part as it stands: its body is its text, read without the
    // parser, whose objects cost more than the rest of the message's reading.
    if (std::string charset; !mimeHeader.empty() && IsPlainTextBody(mimeHeader, charset)) {
        TTextPartInfo body;
        body.Text = IsCodePageFamily(charset) ? CrLfText(rawBody) : CrLfText(CharsetToCodePage(rawBody, charset));
        record.AddTextPart(std::move(body));
        record.PreferredTextPart = 1;
        return true;
    }
    TBorrowed rawBytes, headerBytes;
    TGObject<GMimeStream> stream = BorrowingStream(raw, rawBytes);
    if (!mimeHeader.empty() && mimeHeader.size() < rawHeader.size()) {
        TGObject<GMimeStream> header = BorrowingStream(mimeHeader, headerBytes);
        TGObject<GMimeStream> rest(g_mime_stream_substream(stream.get(), static_cast<gint64>(rawHeader.size()),
                                                           static_cast<gint64>(raw.size())));
        TGObject<GMimeStream> joined(g_mime_stream_cat_new());
        g_mime_stream_cat_add_source(GMIME_STREAM_CAT(joined.get()), header.get());
        g_mime_stream_cat_add_source(GMIME_STREAM_CAT(joined.get()), rest.get());
        stream = std::move(joined);
    }
    TGObject<GMimeParser> parser(g_mime_parser_new_with_stream(stream.get()));
    g_mime_parser_set_format(parser.get(), GMIME_FORMAT_MESSAGE);
    TGObject<GMimeMessage> message(g_mime_parser_construct_message(parser.get(), nullptr));
    GMimeObject* top = message ? g_mime_message_get_mime_part(message.get()) : nullptr;

    // A single text part is the message body itself; the walk covers the others.
    std::vector<GMimeObject*> leaves;
    if (top && (GMIME_IS_MULTIPART(top) || IsAttachment(top)))
        leaves = Leaves(top);

    bool saved = true;
    for (auto it = leaves.rbegin(); it != leaves.rend(); ++it) {
        GMimeObject* leaf = *it;
        if (!IsAttachment(leaf)) {
            TTextPartInfo part;
            part.Text = TextOf(leaf);
            if (IsBlank(part.Text))
                continue;
            part.Header = PartHeaderText(leaf);
            record.AddTextPart(std::move(part));
            auto number = static_cast<std::uint16_t>(record.TextParts().size());
            if (record.PreferredTextPart == 0)
                record.PreferredTextPart = number;
            else if (MimeType(leaf).find("text/plain") != std::string::npos &&
                     !HtmlFormat.IsHtmlFormatted(record.TextParts().back().Text))
                record.PreferredTextPart = number;
            continue;
        }
        TAttachmentPartInfo attachment;
        attachment.Header = PartHeaderText(leaf);
        // The file is named after the sent date alone: nothing the message says about
        // its attachment reaches the path.
        if (!AttachmentsFolder.empty()) {
            const std::string name = DatedName(record.DateSent);
            attachment.FileName = UniqueFileName(AttachmentsFolder, name, TakenCounters[name]);
            saved = !attachment.FileName.empty() && WriteFile(attachment.FileName, StreamBytes(ContentOf(leaf).get())) && saved;
        }
        record.AddAttachmentPart(attachment);
    }

    if (record.TextParts().empty()) {
        TTextPartInfo body;
        if (!top)
            body.Text = CrLfText(rawBody);
        else if (GMIME_IS_MULTIPART(top)) {
            const char* prologue = g_mime_multipart_get_prologue(GMIME_MULTIPART(top));
            body.Text = CrLfText(prologue ? prologue : "");
        }
        else if (!IsAttachment(top))
            body.Text = TextOf(top);
        record.AddTextPart(std::move(body));
        record.PreferredTextPart = 1;
    }
    return saved;
}
