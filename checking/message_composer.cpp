/*
 * Builds outgoing messages with GMime: complaints from a template, forwards of stored messages,
 * and spam reports carrying a message's full source. Stored text is in the code page, so it goes
 * to GMime as UTF-8 while names and text parts declare the code page's charset, and collected
 * addresses come back in the code page. Each Compose function makes the message and its subject
 * through NewMessage, then adds addresses and a body of text parts and attachments. It then hands
 * the message to Finish, which stamps Date and Message-Id, gathers the envelope sender and
 * recipients, and writes the message with CR LF line ends. TRef releases the GMime objects these
 * functions hold.
 */
#include "checking/message_composer.h"

#include "app/mime_library.h"
#include "app/string_table.h"
#include "filtering/header_analysis.h"
#include "platform/codec.h"
#include "platform/mbcs.h"
#include "storage/header_list.h"

#include <gmime/gmime.h>

#include <QByteArray>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

// One GMime object, released at the end of the scope.
template <typename T>
struct TRef {
    // Holds the owned reference, which may be null. Both accessors hand it out without taking
    // another reference.
    T* Object;
    explicit TRef(T* object) : Object(object) {}
    ~TRef()
    {
        if (Object)
            g_object_unref(Object);
    }
    // Copying is deleted, since two copies would release the same reference twice.
    TRef(const TRef&) = delete;
    TRef& operator=(const TRef&) = delete;
    T* operator->() const { return Object; }
    operator T*() const { return Object; }
};

std::string OneLine(std::string text)
{
    // CR and LF become spaces so that a header value cannot break into further header lines.
    for (char& c : text)
        if (c == '\r' || c == '\n')
            c = ' ';
    return text;
}

void CollectAddresses(InternetAddressList* list, std::vector<std::string>& out)
{
    // Mailboxes are taken in list order, with group members in place of their group. Empty
    // addresses are skipped, and the rest are converted from UTF-8 back to the code page.
    for (int i = 0; i < internet_address_list_length(list); ++i) {
        InternetAddress* address = internet_address_list_get_address(list, i);
        if (INTERNET_ADDRESS_IS_MAILBOX(address)) {
            const char* addr = internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(address));
            if (addr && *addr)
                out.push_back(Utf8ToCodePage(addr));
        } else if (INTERNET_ADDRESS_IS_GROUP(address)) {
            CollectAddresses(internet_address_group_get_members(INTERNET_ADDRESS_GROUP(address)), out);
        }
    }
}

// Names that are not ASCII are encoded in the code page's charset when written.
void DeclareCharset(InternetAddressList* list)
{
    for (int i = 0; i < internet_address_list_length(list); ++i) {
        InternetAddress* address = internet_address_list_get_address(list, i);
        // Every address, group members included, gets the code page charset, since every name was
        // code page text before conversion.
        internet_address_set_charset(address, CodePageCharset());
        if (INTERNET_ADDRESS_IS_GROUP(address))
            DeclareCharset(internet_address_group_get_members(INTERNET_ADDRESS_GROUP(address)));
    }
}

// Appends the addresses of an address-list text (code page) to the message's list.
void AddAddresses(GMimeMessage* message, GMimeAddressType type, const std::string& text)
{
    // An empty text, or one GMime cannot parse, adds nothing and is not an error.
    if (text.empty())
        return;
    InternetAddressList* parsed = internet_address_list_parse(nullptr, CodePageToUtf8(OneLine(text)).c_str());
    if (!parsed)
        return;
    DeclareCharset(parsed);
    // The parsed addresses join the message's list, and the parsed list's own reference is then
    // released.
    internet_address_list_append(g_mime_message_get_addresses(message, type), parsed);
    g_object_unref(parsed);
}

void SetAccountAsFrom(GMimeMessage* message, const TAccountRecord& account)
{
    // The account's real name and address, made single-line and converted to UTF-8, form the
    // single From mailbox of forwards and spam reports.
    InternetAddress* mailbox = internet_address_mailbox_new(CodePageToUtf8(OneLine(account.RealName)).c_str(),
                                                            CodePageToUtf8(OneLine(account.EmailAddress)).c_str());
    internet_address_set_charset(mailbox, CodePageCharset());
    internet_address_list_add(g_mime_message_get_from(message), mailbox);
    // The list keeps the mailbox, so the local reference is dropped.
    g_object_unref(mailbox);
}

// Code page text as RFC 2047 "B" words of whole characters. Every word but the last
// holds a multiple of three bytes: GMime (and so our own reader) joins adjacent words of
// one charset before decoding them, and base64 padding inside that join ends the text.
std::string EncodeHeaderWords(const std::string& text)
{
    constexpr std::size_t kMaxWordBytes = 45; // 60 base64 characters: the word stays under 76
    std::string out;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = pos;
        std::size_t cut = 0; // the last end at a multiple of three
        // Whole characters are added while the word stays within 45 bytes, with CharLength giving
        // each character's byte count in the code page. Every end that falls at a multiple of
        // three bytes is remembered as a cut.
        while (end < text.size() && end - pos + CharLength(text, end) <= kMaxWordBytes) {
            end += CharLength(text, end);
            if ((end - pos) % 3 == 0)
                cut = end;
        }
        // A word that is not the last is shortened to the last cut, so its base64 has no padding.
        // 50 single-byte characters give words of 45 and 5 bytes. 50 bytes of two-byte characters
        // give 42 (the last cut before 44) and 8. Without a cut, the word keeps its length.
        if (end < text.size() && cut > pos)
            end = cut;
        if (!out.empty())
            out += ' ';
        // Each word names the code page charset, and words are separated by single spaces.
        out += std::string("=?") + CodePageCharset() + "?B?" +
               QByteArray::fromStdString(text.substr(pos, end - pos)).toBase64().toStdString() + "?=";
        pos = end;
    }
    return out;
}

bool IsAscii(const std::string& text)
{
    // Any byte of 0x80 or above makes the text non-ASCII.
    for (unsigned char c : text)
        if (c >= 0x80)
            return false;
    return true;
}

GMimeMessage* NewMessage(const std::string& subject)
{
    // The library is initialised before the first GMime call of every compose.
    InitMimeLibrary();
    GMimeMessage* message = g_mime_message_new(TRUE);
    std::string line = OneLine(subject);
    // An ASCII value is written as it stands.
    g_mime_object_set_header(GMIME_OBJECT(message), "Subject", IsAscii(line) ? line.c_str() : EncodeHeaderWords(line).c_str(),
                             nullptr);
    return message;
}

// A text/* content type of a stored header value, with the code page as its charset
// (the stored text is in the code page whatever it was sent in); else text/plain.
GMimeContentType* TextContentType(const std::string& storedValue)
{
    // The stored value may hold RFC 2047 words, so it is decoded and converted to UTF-8 before it
    // is parsed.
    GMimeContentType* type = nullptr;
    if (!storedValue.empty())
        type = g_mime_content_type_parse(nullptr, CodePageToUtf8(DecodeHeaderWords(storedValue)).c_str());
    if (type && !g_mime_content_type_is_type(type, "text", "*")) {
        g_object_unref(type);
        type = nullptr;
    }
    if (!type)
        type = g_mime_content_type_new("text", "plain");
    // The charset parameter is set in every case, replacing any stored one.
    g_mime_content_type_set_parameter(type, "charset", CodePageCharset());
    return type;
}

void SetContent(GMimePart* part, const std::string& bytes, GMimeEncodingConstraint constraint)
{
    TRef<GMimeStream> stream(g_mime_stream_mem_new_with_buffer(bytes.data(), bytes.size()));
    TRef<GMimeDataWrapper> wrapper(g_mime_data_wrapper_new_with_stream(stream, GMIME_CONTENT_ENCODING_DEFAULT));
    g_mime_part_set_content(part, wrapper);
    // GMime picks the transfer encoding under the 7-bit constraint, so text or file bytes above
    // 0x7F are encoded to fit a 7-bit transport.
    g_mime_part_set_content_encoding(part, g_mime_part_get_best_content_encoding(part, constraint));
}

// A text part holding code page text; the caller owns it.
GMimeObject* NewTextPart(const std::string& text, const std::string& storedContentType)
{
    GMimePart* part = GMIME_PART(g_mime_text_part_new());
    TRef<GMimeContentType> type(TextContentType(storedContentType));
    // The part holds the content type after this, so TRef drops the local reference when the
    // function returns.
    g_mime_object_set_content_type(GMIME_OBJECT(part), type);
    SetContent(part, text, GMIME_ENCODING_CONSTRAINT_7BIT);
    return GMIME_OBJECT(part);
}

bool ReadFileBytes(const std::string& path, std::string& bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    // The whole file is read as bytes. Only a stream left in a bad state counts as failure, since
    // reaching the end is expected.
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// The saved file of a stored attachment as a part, named as its stored header says;
// null when the file is gone.
GMimeObject* NewAttachmentPart(const TAttachmentPartInfo& attachment)
{
    std::string bytes;
    // A missing path, a file that is not regular, or a failed read yields null, and the caller
    // then leaves the attachment out.
    if (!std::filesystem::is_regular_file(attachment.FileName) || !ReadFileBytes(attachment.FileName, bytes))
        return nullptr;
    // Attachments always go out as application/octet-stream, whatever their stored type.
    GMimePart* part = g_mime_part_new_with_type("application", "octet-stream");
    THeaderList header;
    header.Parse(attachment.Header);
    // The name comes from the decoded Content-Disposition of the stored header. When none is
    // found, the saved file's own name is used.
    std::string name = AttachmentFileName(DecodeHeaderWords(header.Value("Content-Disposition")));
    if (name.empty())
        name = std::filesystem::path(attachment.FileName).filename().string();
    g_mime_part_set_filename(part, CodePageToUtf8(name).c_str());
    SetContent(part, bytes, GMIME_ENCODING_CONSTRAINT_7BIT);
    return GMIME_OBJECT(part);
}

// Date, Message-Id, and the bytes with the envelope.
TOutgoingMessage Finish(GMimeMessage* message)
{
    // Date is the local time of composing.
    GDateTime* now = g_date_time_new_now_local();
    g_mime_message_set_date(message, now);
    g_date_time_unref(now);

    TOutgoingMessage out;
    std::vector<std::string> from;
    CollectAddresses(g_mime_message_get_from(message), from);
    // The envelope sender is the first From address, and stays empty when From has none.
    if (!from.empty())
        out.Sender = from.front();
    std::size_t at = out.Sender.find('@');
    // The Message-Id domain is whatever follows the sender's '@'. An empty sender, or one without
    // '@', uses localhost.
    std::string domain = at == std::string::npos ? std::string("localhost") : out.Sender.substr(at + 1);
    char* id = g_mime_utils_generate_message_id(domain.c_str());
    g_mime_message_set_message_id(message, id);
    g_free(id);

    // Recipients are the To addresses followed by the Cc ones; Reply-To and From are not delivered
    // to.
    CollectAddresses(g_mime_message_get_addresses(message, GMIME_ADDRESS_TYPE_TO), out.Recipients);
    CollectAddresses(g_mime_message_get_addresses(message, GMIME_ADDRESS_TYPE_CC), out.Recipients);

    GMimeFormatOptions* format = g_mime_format_options_new();
    // SMTP needs CR LF line ends, so the message is written in the DOS newline format.
    g_mime_format_options_set_newline_format(format, GMIME_NEWLINE_FORMAT_DOS);
    char* bytes = g_mime_object_to_string(GMIME_OBJECT(message), format);
    // A null serialisation leaves the data empty.
    out.Data = bytes ? bytes : "";
    g_free(bytes);
    g_mime_format_options_free(format);
    return out;
}

} // namespace

TOutgoingMessage ComposeComplaint(const TComplaintsFile& complaint, const TMessageRecord& message,
                                  const TAccountRecord& account, const std::string& to)
{
    // The template builds the subject from the stored subject once its RFC 2047 words are decoded.
    TRef<GMimeMessage> out(NewMessage(complaint.SubjectFor(DecodeHeaderWords(message.Subject()))));
    std::string from = complaint.FromFor(account.IncomingHost, account.EmailAddress, account.RealName);
    // From and Cc are address-list texts from the template, while To comes from the caller.
    AddAddresses(out, GMIME_ADDRESS_TYPE_FROM, from);
    AddAddresses(out, GMIME_ADDRESS_TYPE_TO, to);
    AddAddresses(out, GMIME_ADDRESS_TYPE_CC, complaint.Cc);
    std::string body = complaint.MessageTextFor(account.IncomingHost, account.EmailAddress, account.RealName,
                                                message.HeaderText(), message.AllText());
    // The template's text becomes one text/plain part, since no stored content type is passed.
    TRef<GMimeObject> part(NewTextPart(body, std::string()));
    g_mime_message_set_mime_part(out, part);
    return Finish(out);
}

TOutgoingMessage ComposeForward(const TMessageRecord& message, const TAccountRecord& account,
                                const std::string& to, const std::string& cc, bool includeAttachments)
{
    TRef<GMimeMessage> out(NewMessage(DecodeHeaderWords(message.Subject())));
    SetAccountAsFrom(out, account);
    AddAddresses(out, GMIME_ADDRESS_TYPE_TO, to);
    AddAddresses(out, GMIME_ADDRESS_TYPE_CC, cc);
    // Reply-To gets the stored message's From, so a reply reaches the original sender.
    AddAddresses(out, GMIME_ADDRESS_TYPE_REPLY_TO, message.From());
    // X-Priority is the stored priority plus one, so a stored 2 goes out as "3".
    g_mime_object_set_header(GMIME_OBJECT(out.Object), "X-Priority",
                             std::to_string(message.Priority + 1).c_str(), nullptr);

    std::vector<GMimeObject*> attachments;
    // Attachments whose saved file is gone are left out without a report.
    if (includeAttachments)
        for (const TAttachmentPartInfo& attachment : message.Attachments())
            if (GMimeObject* part = NewAttachmentPart(attachment))
                attachments.push_back(part);

    const std::vector<TTextPartInfo>& texts = message.TextParts();
    // With at most one text part and no attachment, the body is a single text part: an empty
    // text/plain one when there is no text, and the message's own content type otherwise. Anything
    // else becomes a multipart/mixed holding every text part and then the attachments.
    if (texts.size() <= 1 && attachments.empty()) {
        TRef<GMimeObject> part(texts.empty() ? NewTextPart(std::string(), std::string())
                                             : NewTextPart(texts.front().Text, message.ContentType()));
        g_mime_message_set_mime_part(out, part);
        return Finish(out);
    }
    TRef<GMimeMultipart> mixed(g_mime_multipart_new_with_subtype("mixed"));
    for (const TTextPartInfo& text : texts) {
        // In the multipart, each text part takes its own stored content type.
        TRef<GMimeObject> part(NewTextPart(text.Text, message.PartContentType(text)));
        g_mime_multipart_add(mixed, part);
    }
    for (GMimeObject* part : attachments) {
        g_mime_multipart_add(mixed, part);
        // The multipart holds its own reference once the part is added, so the reference
        // NewAttachmentPart returned is released here.
        g_object_unref(part);
    }
    g_mime_message_set_mime_part(out, GMIME_OBJECT(mixed.Object));
    return Finish(out);
}

TOutgoingMessage ComposeSpamReport(const TMessageRecord& message, const TAccountRecord& account,
                                   const std::string& to)
{
    // The subject is the string table's spam-report subject, filled with the decoded stored
    // subject.
    TRef<GMimeMessage> out(NewMessage(FormatText(LoadNamedText("ReportSpamSubject"), {DecodeHeaderWords(message.Subject())})));
    SetAccountAsFrom(out, account);
    AddAddresses(out, GMIME_ADDRESS_TYPE_TO, to);
    // The body is the stored message's full source as one text/plain part in the code page
    // charset; no Cc is added.
    TRef<GMimeObject> part(NewTextPart(message.FullText(), std::string()));
    g_mime_message_set_mime_part(out, part);
    return Finish(out);
}
