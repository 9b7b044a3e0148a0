/*
 * Reads, writes and applies complaint templates, and lists and installs them in the home's
 * complaints folder. Load takes key lines up to the first empty line and the lines after it as the
 * message text. Save writes the same layout with CR LF, first picking a free file name when the
 * template has no path. SubjectFor, FromFor and MessageTextFor build a complaint's texts, with
 * Expand filling the placeholders from the account's host, address and display name.
 */
#include "filtering/complaints_file.h"

#include "app/global_names.h"
#include "app/mime_library.h"
#include "app/open_with_retry.h"
#include "app/shipped_resource.h"
#include "app/utilities.h"
#include "platform/codec.h"
#include "platform/mbcs.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include <gmime/gmime.h>

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kMaxPathLength = 254;
constexpr int kMaxNameNumber = 99999;
const char kShippedFolder[] = "Complaints/";

// The lines of a text file as a string list reads them: a line break at the very end
// ends the last line instead of starting an empty one.
std::vector<std::string> SplitLines(const std::string& text)
{
    // Example: "a\r\nb\r\n" gives "a","b"; "a\n\nb" gives "a","","b"; an empty text gives no
    // lines.
    std::vector<std::string> lines;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(pos, end - pos);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(std::move(line));
        pos = end + 1;
    }
    return lines;
}

bool ReadKey(const std::string& line, const char* key, std::string& value)
{
    // Keys are compared without regard to case, and the value is everything after the first '='.
    // For key Subject, "subject=Re: x=y" gives "Re: x=y".
    std::string prefix = AnsiLowerCase(key) + "=";
    if (AnsiLowerCase(line).compare(0, prefix.size(), prefix) != 0)
        return false;
    value = line.substr(line.find('=') + 1);
    return true;
}

bool IsYes(const std::string& value)
{
    return AnsiSameText(value, "y");
}

const char* YesNo(bool value)
{
    return value ? "y" : "n";
}

std::string InternetDateNow()
{
    InitMimeLibrary();
    GDateTime* now = g_date_time_new_now_local();
    char* text = g_mime_utils_header_format_date(now);
    std::string date = text ? text : "";
    g_free(text);
    g_date_time_unref(now);
    return date;
}

std::string Expand(const std::string& text, const std::string& pop3Host, const std::string& address,
                   const std::string& displayName)
{
    std::size_t at = address.find('@');
    std::string user = at == std::string::npos ? std::string() : address.substr(0, at);
    std::string domain = at == std::string::npos ? std::string() : address.substr(at + 1);
    // The date is only fetched when the text holds %DATETIME%.
    std::string date = text.find("%DATETIME%") == std::string::npos ? std::string() : InternetDateNow();
    return ReplaceTokens(text, {{"%DATETIME%", date},
                                {"%POP3%", pop3Host},
                                {"%EMAIL%", address},
                                {"%EMAILUSERNAME%", user},
                                {"%EMAILDOMAINNAME%", domain},
                                {"%REALNAME%", displayName}});
}

// The description cut so that the path with ".txt" stays within the limit, without
// splitting a character. A separator would put the file into another folder.
std::string NewTemplateName(const std::string& folder, const std::string& description)
{
    std::string name = folder;
    std::size_t limit = kMaxPathLength - std::string(kTemplateExtension).size();
    for (std::size_t i = 0; i < description.size();) {
        // A whole character is added at a time, so a multibyte character that would pass the limit
        // is left out entirely.
        std::size_t n = CharLength(description, i);
        if (name.size() + n > limit)
            break;
        for (std::size_t k = 0; k < n; ++k) {
            char c = description[i + k];
            // Only single-byte '/' and NUL become '_'; bytes inside multibyte characters are kept
            // as they are.
            name += (n == 1 && (c == '/' || c == '\0')) ? '_' : c;
        }
        i += n;
    }
    return name;
}

} // namespace

TComplaintsFile::TComplaintsFile(const std::string& path) : Path(path) {}

void TComplaintsFile::Reset()
{
    Description.clear();
    Subject.clear();
    From.clear();
    Cc.clear();
    AppendSubject = IncludeHeaders = IncludeMessage = false;
    MessageText.clear();
}

void TComplaintsFile::Load()
{
    // A missing file leaves every field as it was, without a reset.
    if (!FileExists(Path))
        return;
    Reset();
    std::ifstream in(Path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    std::vector<std::string> lines = SplitLines(content.str());
    std::size_t i = 0;
    // Key lines end at the first empty line. Unknown keys, such as Version, are skipped.
    for (; i < lines.size() && !lines[i].empty(); ++i) {
        const std::string& line = lines[i];
        std::string value;
        if (ReadKey(line, "Description", value))
            Description = value;
        else if (ReadKey(line, "Subject", value))
            Subject = value;
        else if (ReadKey(line, "From", value))
            From = value;
        else if (ReadKey(line, "Cc", value))
            Cc = value;
        else if (ReadKey(line, "AppendSubject", value))
            AppendSubject = IsYes(value);
        else if (ReadKey(line, "IncludeHeaders", value))
            IncludeHeaders = IsYes(value);
        else if (ReadKey(line, "IncludeMessage", value))
            IncludeMessage = IsYes(value);
    }
    // The message text starts on the line after the empty line. A file without an empty line
    // leaves MessageText empty after the reset.
    if (i < lines.size())
        MessageText = StringListText(std::vector<std::string>(lines.begin() + static_cast<std::ptrdiff_t>(i) + 1, lines.end()));
}

bool TComplaintsFile::Save()
{
    if (Path.empty()) {
        std::string name = NewTemplateName(HomePath(kComplaintsFolder), Description);
        std::string path = name + kTemplateExtension;
        // The plain name is tried first, then the same name with 1, 2, … before the extension.
        // Once 99999 is passed, Save gives up.
        for (int n = 1; FileExists(path); ++n) {
            if (n > kMaxNameNumber)
                return false;
            path = name + std::to_string(n) + kTemplateExtension;
        }
        // Creating the empty file claims the name; the check after it catches a creation that
        // failed.
        CreateEmptyFile(path);
        if (!FileExists(path))
            return false;
        Path = path;
    }
    std::string text = "Version=1.0\r\nDescription=" + Description + "\r\nSubject=" + Subject + "\r\nFrom=" + From +
                       "\r\nCc=" + Cc + "\r\nAppendSubject=" + YesNo(AppendSubject) +
                       "\r\nIncludeHeaders=" + YesNo(IncludeHeaders) + "\r\nIncludeMessage=" + YesNo(IncludeMessage) +
                       "\r\n\r\n" + MessageText;
    // A trailing CR LF makes the last text line end like the key lines. An empty text leaves the
    // file ending at the blank line.
    if (!MessageText.empty())
        text += "\r\n";
    std::ofstream out(Path, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    // The result is the stream state after the flush, so a file that could not be opened also
    // gives false.
    return static_cast<bool>(out.flush());
}

std::string TComplaintsFile::DescriptionOf(const std::string& path)
{
    TComplaintsFile file(path);
    file.Load();
    return file.Description;
}

std::string TComplaintsFile::SubjectFor(const std::string& messageSubject) const
{
    // Example: Subject "Spam report" with AppendSubject and message subject "Win now" gives "Spam
    // report (Win now)".
    return AppendSubject ? Subject + " (" + messageSubject + ")" : Subject;
}

std::string TComplaintsFile::FromFor(const std::string& pop3Host, const std::string& address,
                                     const std::string& displayName) const
{
    // The template's From text wins, with its placeholders filled. Otherwise the display name is
    // quoted in front of the address, or the bare address is used.
    if (!From.empty())
        return Expand(From, pop3Host, address, displayName);
    if (!displayName.empty())
        return "\"" + displayName + "\" <" + address + ">";
    return address;
}

std::string TComplaintsFile::MessageTextFor(const std::string& pop3Host, const std::string& address,
                                            const std::string& displayName, const std::string& headerText,
                                            const std::string& messageText) const
{
    std::string text = Expand(MessageText, pop3Host, address, displayName);
    // The headers, then the message, each follow the text after an empty line.
    if (IncludeHeaders)
        text += "\r\n\r\n" + headerText;
    if (IncludeMessage)
        text += "\r\n\r\n" + messageText;
    return text;
}

std::vector<TComplaintsFileInfo> ComplaintsFileList()
{
    std::vector<TComplaintsFileInfo> list;
    std::error_code ec;
    // With ec, a missing or unreadable folder ends the loop at once instead of throwing, giving an
    // empty list.
    for (const auto& entry : fs::directory_iterator(HomePath(kComplaintsFolder), ec)) {
        std::error_code ignored;
        if (!entry.is_regular_file(ignored) || entry.path().extension() != kTemplateExtension)
            continue;
        std::string path = entry.path().string();
        list.push_back({path, TComplaintsFile::DescriptionOf(path)});
    }
    return list;
}

bool InstallStandardComplaintsFiles()
{
    bool ok = true;
    for (const std::string& name : ShippedResourceNames(kShippedFolder)) {
        // Shipped names start with "Complaints/"; cutting off that prefix (sizeof minus its NUL)
        // leaves the file name to use in the home's folder.
        std::string path = HomePath(kComplaintsFolder) + name.substr(sizeof kShippedFolder - 1);
        if (FileExists(path))
            continue;
        // Shipped as UTF-8 text; stored like every template, in the code page with CR LF.
        std::string text = ReplaceAll(std::string(ShippedResource(name)), "\r\n", "\n");
        // Bringing every break to LF first keeps CR LF in the shipped text from turning into CR CR
        // LF.
        text = Utf8ToCodePage(ReplaceAll(text, "\n", "\r\n"));
        TFileStream out;
        OpenWithRetry(out, path, TFileStream::TMode::CreateTruncate);
        out.WriteText(text);
        out.Close();
        // One failed file makes the result false, yet the remaining templates are still written.
        ok = out.Good() && ok;
    }
    return ok;
}
