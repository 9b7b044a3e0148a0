#include "filtering/header_analysis.h"

#include "app/mime_library.h"
#include "app/utilities.h"
#include "platform/codec.h"
#include "platform/mbcs.h"

#include <gmime/gmime.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <initializer_list>
#include <optional>

namespace {

bool InTable(int type, std::initializer_list<int> codes)
{
    for (int c : codes)
        if (c == type)
            return true;
    return false;
}

std::string Trim(const std::string& text)
{
    std::size_t begin = 0, end = text.size();
    while (begin < end && static_cast<unsigned char>(text[begin]) <= ' ')
        ++begin;
    while (end > begin && static_cast<unsigned char>(text[end - 1]) <= ' ')
        --end;
    return text.substr(begin, end - begin);
}

bool IsLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Tokens of the scan: the value cut at the separators (never inside a multi-byte character).
std::vector<std::string> Tokens(const std::string& value)
{
    static const char kSeparators[] = "<>()[]/,: \t\r\n\"'=";
    std::vector<std::string> tokens;
    std::string current;
    for (std::size_t i = 0; i < value.size();) {
        std::size_t n = CharLength(value, i);
        if (n == 1 && value[i] != '\0' && std::strchr(kSeparators, value[i])) {
            if (!current.empty())
                tokens.push_back(std::move(current));
            current.clear();
        } else {
            current.append(value, i, n);
        }
        i += n;
    }
    if (!current.empty())
        tokens.push_back(std::move(current));
    return tokens;
}

// The first "@" on a character boundary, and whether a "." follows it.
bool SplitAtSign(const std::string& token, std::size_t& at)
{
    at = AnsiFind(token, "@");
    return at != std::string::npos && AnsiFind(token, ".", at + 1) != std::string::npos;
}

void AddParts(std::vector<std::string>& out, const std::string& address, bool wantUser, bool wantDomain)
{
    if (wantUser && wantDomain) {
        out.push_back(address);
        return;
    }
    std::size_t at = AnsiFind(address, "@");
    if (wantUser)
        out.push_back(at == std::string::npos ? std::string() : address.substr(0, at));
    else if (wantDomain)
        out.push_back(at == std::string::npos ? std::string() : address.substr(at + 1));
}

// The mailboxes of a parsed list, group members included, as code-page addresses.
void CollectMailboxes(InternetAddressList* list, std::vector<std::string>& out, bool firstOnly)
{
    int count = list ? internet_address_list_length(list) : 0;
    for (int i = 0; i < count && !(firstOnly && !out.empty()); ++i) {
        InternetAddress* a = internet_address_list_get_address(list, i);
        if (INTERNET_ADDRESS_IS_MAILBOX(a)) {
            const char* addr = internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(a));
            out.push_back(Utf8ToCodePage(addr ? addr : ""));
        } else if (INTERNET_ADDRESS_IS_GROUP(a)) {
            CollectMailboxes(internet_address_group_get_members(INTERNET_ADDRESS_GROUP(a)), out, firstOnly);
        }
    }
}

std::vector<std::string> ParseAddressList(const std::string& value, bool firstOnly)
{
    InitMimeLibrary();
    std::vector<std::string> out;
    std::string utf8 = CodePageToUtf8(value);
    InternetAddressList* list = internet_address_list_parse(nullptr, utf8.c_str());
    if (list) {
        CollectMailboxes(list, out, firstOnly);
        g_object_unref(list);
    }
    return out;
}

bool IsAddressByte(unsigned char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' || c == '_'
        || c == '+' || c == '=' || c == '.';
}

// Dot-separated runs of address bytes, none empty; a domain's labels take only letters,
// digits and '-', and none is an IDN label (the MIME library would decode it).
bool IsDotAtom(std::string_view text, bool domain)
{
    if (text.empty() || text.front() == '.' || text.back() == '.' || text.find("..") != std::string_view::npos)
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (!IsAddressByte(c) || (domain && (c == '_' || c == '+' || c == '=')))
            return false;
        if (domain && (i == 0 || text[i - 1] == '.') && text.size() - i >= 4 && (text[i] | 0x20) == 'x'
            && (text[i + 1] | 0x20) == 'n' && text.substr(i + 2, 2) == "--")
            return false;
    }
    return true;
}

bool IsPlainAddress(std::string_view text)
{
    const std::size_t at = text.find('@');
    return at != std::string_view::npos && IsDotAtom(text.substr(0, at), false)
        && IsDotAtom(text.substr(at + 1), true);
}

// Whether the text holds only blanks, printable ASCII other than the specials and
// two-byte characters: a display name or comment the parser passes over whole.
bool IsPlainText(std::string_view text, std::string_view specials)
{
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        const std::size_t n = CharLength(text, i);
        if (n == 1 && (c < ' ' || c > '~' || specials.find(static_cast<char>(c)) != std::string_view::npos))
            return false;
        if (n == 4)
            return false;
        i += n;
    }
    return true;
}

std::string_view TrimBlanks(std::string_view text)
{
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return text;
}

// The address of the shapes most senders use, found without the MIME library (whose
// parse of one mailbox costs more than the rest of a message's learned features):
// "addr", "addr (comment)", "<addr>", "Name <addr>" and "\"Name\" <addr>", with a plain
// dot-atom address and a name or comment free of quoting, escapes, nesting and encoded
// words; an empty value has none. Nothing for any other shape, which the library parses.
std::optional<std::string_view> PlainMailboxAddress(std::string_view value)
{
    value = TrimBlanks(value);
    if (value.empty())
        return value;
    if (value.back() == '>') {
        const std::size_t open = value.rfind('<');
        if (open == std::string_view::npos)
            return {};
        const std::string_view address = TrimBlanks(value.substr(open + 1, value.size() - open - 2));
        std::string_view name = TrimBlanks(value.substr(0, open));
        if (name.size() >= 2 && name.front() == '"' && name.back() == '"')
            name = name.substr(1, name.size() - 2);
        else if (!IsPlainText(name, "(),.:;@[]"))
            return {};
        if (!IsPlainText(name, "\"\\<>=") || !IsPlainAddress(address))
            return {};
        return address;
    }
    std::string_view address = value;
    const std::size_t blank = value.find(' ');
    if (blank != std::string_view::npos) {
        const std::string_view comment = TrimBlanks(value.substr(blank));
        if (comment.size() < 2 || comment.front() != '(' || comment.back() != ')'
            || !IsPlainText(comment.substr(1, comment.size() - 2), "\"()\\<>="))
            return {};
        address = value.substr(0, blank);
    }
    if (!IsPlainAddress(address))
        return {};
    return address;
}

// The start of an address list up to the first comma outside quotes that follows a closed
// "<addr>": the library ends a mailbox at that comma, so it takes the same first mailbox
// from this start as from the whole list, at the cost of one element instead of thousands.
// Nothing when the list holds a parenthesis anywhere (an unclosed comment even far down the
// list makes the library give up on all of it), or before such a comma anything unsure: a
// byte outside printable ASCII and blanks (the whole value's conversion to UTF-8 might then
// differ from the start's), an escape, nested or stray angle brackets.
std::optional<std::string_view> ListStart(std::string_view value)
{
    // Two searches for one byte each: find_first_of would try both bytes at every byte.
    if (value.find('(') != std::string_view::npos || value.find(')') != std::string_view::npos)
        return {};
    bool quoted = false;
    bool inAngle = false;
    // Whether the last byte other than a blank closed an "<addr>".
    bool closed = false;
    for (std::size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        const bool blank = c == ' ' || c == '\t' || c == '\r' || c == '\n';
        if (c == '\\' || (!blank && (c < ' ' || c > '~')))
            return {};
        if (quoted) {
            quoted = c != '"';
            continue;
        }
        if (c == '"') {
            quoted = true;
        } else if (c == '<') {
            if (inAngle)
                return {};
            inAngle = true;
        } else if (c == '>') {
            if (!inAngle)
                return {};
            inAngle = false;
            closed = true;
            continue;
        } else if (c == ',' && closed && !inAngle) {
            return value.substr(0, i);
        }
        if (!blank)
            closed = false;
    }
    return {};
}

bool IsDottedIPv4(const std::string& token)
{
    int parts = 0;
    std::size_t i = 0;
    while (i <= token.size()) {
        std::size_t dot = token.find('.', i);
        if (dot == std::string::npos)
            dot = token.size();
        std::size_t length = dot - i;
        if (length == 0 || length > 3 || std::stoi(token.substr(i, length)) > 255)
            return false;
        ++parts;
        i = dot + 1;
    }
    return parts == 4;
}

} // namespace

const std::vector<std::string>& HeaderNames()
{
    static const std::vector<std::string> names = {
        "Cc", "Comments", "Content-Length", "Content-Type", "Content-Transfer-Encoding", "Date", "Delivered-To",
        "Encrypted", "Errors-To", "From", "In-Reply-To", "Keywords", "Message-Id", "MIME-Version", "Organization",
        "Priority", "Received", "Received(Only First)", "Received(Except First)", "References", "Reply-To",
        "Return-Path", "Sender", "Status", "Subject", "To", "X-Complain-To", "X-Advertisement",
        "X-Authentication-Warning", "X-BulkEmail", "X-Distribution", "X-Info", "X-Loop", "X-Mailer",
        "X-MIME-Autoconverted", "X-Removal", "X-Sender", "X-Uidl"};
    return names;
}

int HeaderFieldType(const std::string& name)
{
    if (AnsiSameText(name, "messagetext"))
        return kMessageTextField;
    const auto& names = HeaderNames();
    for (std::size_t i = 0; i < names.size(); ++i)
        if (AnsiSameText(name, names[i]))
            return static_cast<int>(i) + 1;
    return kNoField;
}

int ReceivedFieldType(const std::string& name)
{
    int type = HeaderFieldType(name);
    return IsReceivedFieldType(type) ? type : kNoField;
}

bool IsReceivedFieldType(int type)
{
    return type == kReceivedField || type == kReceivedOnlyFirstField || type == kReceivedExceptFirstField;
}

bool CarriesAddresses(int type)
{
    return InTable(type, {0, 1, 7, 9, 10, 17, 18, 19, 21, 22, 23, 26, 27});
}

bool CarriesDomains(int type)
{
    return CarriesAddresses(type) || type == kMessageIdField;
}

bool CarriesAddresses(const std::string& name)
{
    return CarriesAddresses(HeaderFieldType(name));
}

bool CarriesDomains(const std::string& name)
{
    return CarriesDomains(HeaderFieldType(name));
}

std::vector<std::string> ExtractAddresses(int type, const std::string& value, bool wantUser, bool wantDomain)
{
    std::vector<std::string> out;
    if (value.empty())
        return out;
    if (type == kFromField || type == kReplyToField || type == kSenderField || type == kToField
        || type == kCcField) {
        bool single = type != kToField && type != kCcField;
        for (const std::string& address : ParseAddressList(value, single))
            if (IsValidEmailAddress(address))
                AddParts(out, address, wantUser, wantDomain);
        return out;
    }
    bool addresses = CarriesAddresses(type);
    if (!addresses && !CarriesDomains(type))
        return out;
    for (const std::string& token : Tokens(value)) {
        std::size_t at = 0;
        if (!SplitAtSign(token, at))
            continue;
        if (addresses)
            AddParts(out, token, wantUser, wantDomain);
        else if (wantDomain)
            out.push_back(token.substr(at + 1));
    }
    return out;
}

std::vector<std::string> ExtractAddresses(const std::string& name, const std::string& value, bool wantUser,
                                          bool wantDomain)
{
    return ExtractAddresses(HeaderFieldType(name), value, wantUser, wantDomain);
}

std::string MailboxAddress(const std::string& value)
{
    if (const std::optional<std::string_view> plain = PlainMailboxAddress(value))
        return std::string(*plain);
    if (const std::optional<std::string_view> start = ListStart(value)) {
        const std::vector<std::string> found = ParseAddressList(std::string(*start), true);
        if (!found.empty())
            return found.front();
    }
    std::vector<std::string> found = ParseAddressList(value, true);
    return found.empty() ? std::string() : found.front();
}

TDateTime HeaderDate(const std::string& value)
{
    InitMimeLibrary();
    std::string utf8 = CodePageToUtf8(value);
    GDateTime* parsed = g_mime_utils_header_decode_date(utf8.c_str());
    if (!parsed)
        return 0;
    // The C library's local time: GLib's looks the zone up in the file system each time.
    const auto seconds = static_cast<std::time_t>(g_date_time_to_unix(parsed));
    g_date_time_unref(parsed);
    std::tm local{};
    if (!localtime_r(&seconds, &local))
        return 0;
    TDateTime date = 0, time = 0;
    bool ok = TryEncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, date)
           && TryEncodeTime(local.tm_hour, local.tm_min, std::min(local.tm_sec, 59), 0, time);
    if (!ok)
        return 0;
    return date >= 0 ? date + time : date - time;
}

bool IsLegalDate(const std::string& value)
{
    return HeaderDate(value) != 0;
}

TDateTime DateOrNow(const std::string& value)
{
    TDateTime date = HeaderDate(value);
    return date != 0 ? date : Now();
}

std::string NormaliseReceived(int type, const std::string& value)
{
    if (type != kReceivedOnlyFirstField && type != kReceivedExceptFirstField)
        return value;
    std::size_t lf = value.rfind('\n');
    if (lf == std::string::npos)
        return value;
    if (type == kReceivedOnlyFirstField)
        return value.substr(lf + 1);
    std::size_t end = lf > 0 && value[lf - 1] == '\r' ? lf - 1 : lf;
    return value.substr(0, end);
}

bool StripReceivedDates(const std::string& text, std::string& stripped)
{
    bool allLegal = true;
    std::vector<std::string> kept;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t lf = text.find('\n', start);
        std::string line = text.substr(start, lf == std::string::npos ? std::string::npos : lf - start);
        start = lf == std::string::npos ? text.size() : lf + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::size_t semicolon = line.find(';');
        if (semicolon != std::string::npos) {
            if (!IsLegalDate(Trim(line.substr(semicolon + 1))))
                allLegal = false;
            line.resize(semicolon);
        }
        kept.push_back(std::move(line));
    }
    stripped = StringListText(kept);
    return allLegal;
}

TReceivedInfo ExtractReceived(const std::string& text)
{
    TReceivedInfo info;
    for (const std::string& token : Tokens(text)) {
        std::size_t at = 0;
        if (AnsiFind(token, "@") != std::string::npos) {
            if (SplitAtSign(token, at)) {
                info.Hosts.push_back(token.substr(at + 1));
                info.Addresses.push_back(token);
            }
            continue;
        }
        if (token.find('.') == std::string::npos)
            continue;
        if (token.find_first_not_of("0123456789.") != std::string::npos) {
            info.Hosts.push_back(token);
            std::size_t n = token.size();
            if (n >= 3 && token[n - 3] == '.' && IsLetter(token[n - 2]) && IsLetter(token[n - 1]))
                info.CountryCodes.push_back(AnsiLowerCase(token.substr(n - 2)));
        } else if (IsDottedIPv4(token)) {
            info.Hosts.push_back(token);
        }
    }
    return info;
}

TReceivedInfo AnalyseReceived(int type, const std::string& value)
{
    std::string stripped;
    StripReceivedDates(NormaliseReceived(type, value), stripped);
    return ExtractReceived(stripped);
}

TDateTime ReceivedDate(const std::string& value)
{
    std::string first = value.substr(0, value.find('\n'));
    std::size_t semicolon = first.find(';');
    if (semicolon == std::string::npos)
        return Now();
    return DateOrNow(Trim(first.substr(semicolon + 1)));
}

std::string AttachmentFileName(const std::string& value)
{
    static const std::string kKey = "filename=";
    std::size_t key = AnsiFind(AnsiLowerCase(value), kKey);
    if (key == std::string::npos)
        return {};
    std::string name = value.substr(key + kKey.size());
    name = Trim(name.substr(0, name.find(';')));
    if (!name.empty() && (name.front() == '"' || name.front() == '\''))
        name.erase(0, 1);
    if (!name.empty() && (name.back() == '"' || name.back() == '\''))
        name.pop_back();
    name = Trim(name);
    // Only the last part of a path, by the separators of Windows and of this platform,
    // so that a name from a message cannot lead out of a folder. They are looked for on
    // character boundaries, since a double-byte character may end with the byte of "\".
    std::size_t cut = 0;
    for (std::size_t i = 0; i < name.size();) {
        std::size_t n = CharLength(name, i);
        if (n == 1 && (name[i] == '\\' || name[i] == ':' || name[i] == '/'))
            cut = i + 1;
        i += n;
    }
    return name.substr(cut);
}
