/*
 * Shared helpers with no state between calls: text replacement, address and header-line splitting,
 * version and date texts in fixed forms with their parsers, comparers for sortable lists, and file
 * steps on std::filesystem and POSIX calls. The comparers build on the parsers above them, and
 * ReplaceFileDurably on SyncToDisk.
 */
#include "app/utilities.h"

#include "platform/mbcs.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

// Replaces non-overlapping hits left to right, resuming after each, so newPart is never searched:
// ("aaa", "aa", "b") gives "ba". An empty oldPart returns text unchanged, because it would match
// at every position and the loop would never end.
std::string ReplaceAll(const std::string& text, const std::string& oldPart, const std::string& newPart)
{
    if (oldPart.empty())
        return text;
    std::string out;
    std::size_t pos = 0;
    for (;;) {
        std::size_t hit = text.find(oldPart, pos);
        if (hit == std::string::npos)
            break;
        out.append(text, pos, hit - pos);
        out += newPart;
        pos = hit + oldPart.size();
    }
    out.append(text, pos, std::string::npos);
    return out;
}

bool IsValidEmailAddress(const std::string& text)
{
    std::size_t at = text.find('@');
    if (at == std::string::npos || at == 0 || at + 1 == text.size())
        return false;
    std::string domain = text.substr(at + 1);
    std::size_t dot = domain.find('.');
    return dot != std::string::npos && dot != 0 && dot + 1 != domain.size();
}

// Splits at the first '@', so "a@b@c" gives "b@c".
std::string DomainOfAddress(const std::string& text)
{
    std::size_t at = text.find('@');
    return at == std::string::npos ? std::string() : text.substr(at + 1);
}

std::string UserOfAddress(const std::string& text)
{
    std::size_t at = text.find('@');
    return at == std::string::npos ? std::string() : text.substr(0, at);
}

// Splits at the first ": ", so "X:y", with no space after the colon, has no name.
std::string HeaderFieldName(const std::string& line)
{
    std::size_t sep = line.find(": ");
    return sep == std::string::npos ? std::string() : line.substr(0, sep);
}

std::string HeaderFieldValue(const std::string& line)
{
    std::size_t sep = line.find(": ");
    if (sep == std::string::npos)
        return std::string();
    // The value as a header list reads it: leading blanks dropped, trailing line end too.
    std::size_t begin = line.find_first_not_of(" \t", sep + 1);
    // A value of blanks only gives an empty text.
    if (begin == std::string::npos)
        return std::string();
    std::size_t end = line.find_last_not_of("\r\n");
    return line.substr(begin, end + 1 - begin);
}

// CR LF goes between lines, with none after the last.
std::string StringListText(const std::vector<std::string>& lines)
{
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0)
            out += "\r\n";
        out += lines[i];
    }
    return out;
}

// At each position the first token in list order whose key matches wins, and its replacement is
// not scanned again. With keys "%a" then "%ab", "%ab" becomes the replacement of "%a" plus "b".
// Empty keys are skipped because they would match without moving i.
std::string ReplaceTokens(const std::string& text, const std::vector<TTokenReplacement>& tokens)
{
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        bool replaced = false;
        for (const auto& t : tokens) {
            if (!t.Key.empty() && text.compare(i, t.Key.size(), t.Key) == 0) {
                out += t.Replacement;
                i += t.Key.size();
                replaced = true;
                break;
            }
        }
        if (!replaced)
            out += text[i++];
    }
    return out;
}

// Example: PosFrom("b", "abcb", 3) searches from index 2; a hit at index 3 returns 4.
int PosFrom(const std::string& part, const std::string& text, int start)
{
    if (start < 1 || part.empty() || static_cast<std::size_t>(start) > text.size())
        return 0;
    std::size_t hit = AnsiFind(text, part, static_cast<std::size_t>(start - 1));
    return hit == std::string::npos ? 0 : static_cast<int>(hit) + 1;
}

// Skips leading blanks and reads digits up to the first other character, so "12x" gives 12. Larger
// values saturate at 0xFFFFFFFF. The default comes back only when the digits read give 0 and text
// remains, as for "abc" or "0x5"; "0" alone gives 0.
std::uint32_t ParseUnsignedDef(const std::string& text, std::uint32_t defaultValue)
{
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    unsigned long long value = 0;
    bool overflow = false;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
        // Once overflowed, further digits are skipped without multiplying, so value cannot wrap.
        if (!overflow) {
            value = value * 10 + static_cast<unsigned>(text[i] - '0');
            if (value > 0xFFFFFFFFull)
                overflow = true;
        }
        ++i;
    }
    std::uint32_t number = overflow ? 0xFFFFFFFFu : static_cast<std::uint32_t>(value);
    if (number != 0 || i == text.size())
        return number;
    return defaultValue;
}

// The first differing component decides: 2.10 against 2.9 gives 1, since the parts compare as
// numbers.
int CompareVersions(std::uint16_t a1, std::uint16_t a2, std::uint16_t b1, std::uint16_t b2)
{
    if (a1 != b1)
        return a1 > b1 ? 1 : -1;
    if (a2 != b2)
        return a2 > b2 ? 1 : -1;
    return 0;
}

int CompareVersions(std::uint16_t a1, std::uint16_t a2, std::uint16_t a3, std::uint16_t b1, std::uint16_t b2,
                    std::uint16_t b3)
{
    int r = CompareVersions(a1, a2, b1, b2);
    if (r != 0)
        return r;
    return a3 == b3 ? 0 : (a3 > b3 ? 1 : -1);
}

namespace {

// Empty text, trailing characters, a range error or a value outside 0..65535 give 0, so "7a" and
// "70000" both read as 0.
std::uint16_t NumberOrZero(const std::string& text)
{
    char* end = nullptr;
    errno = 0;
    long v = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || errno != 0 || v < 0 || v > 0xFFFF)
        return 0;
    return static_cast<std::uint16_t>(v);
}

} // namespace

// Without the first separator no field changes; with only one, only major is set. Fields not
// reached keep the caller's values. "3.1.7" with "." gives 3, 1, 7.
void SplitVersion(const std::string& text, const std::string& separator, std::uint16_t& major,
                  std::uint16_t& minor, std::uint16_t& release)
{
    std::size_t p = text.find(separator);
    if (p == std::string::npos)
        return;
    major = NumberOrZero(text.substr(0, p));
    std::string rest = text.substr(p + separator.size());
    std::size_t q = rest.find(separator);
    if (q == std::string::npos)
        return;
    minor = NumberOrZero(rest.substr(0, q));
    release = NumberOrZero(rest.substr(q + separator.size()));
}

// (2, 5, 0) gives "2.05"; (2, 5, 12) gives "2.05.0012".
std::string VersionText(std::uint16_t major, std::uint16_t minor, std::uint16_t release)
{
    char buffer[64];
    if (release != 0)
        std::snprintf(buffer, sizeof buffer, "%u.%02u.%04u", unsigned(major), unsigned(minor), unsigned(release));
    else
        std::snprintf(buffer, sizeof buffer, "%u.%02u", unsigned(major), unsigned(minor));
    return buffer;
}

// Only the first eight characters count and must all be digits; anything after them is ignored,
// and a date TryEncodeDate rejects gives 0.0.
TDateTime DateFromYYYYMMDD(const std::string& text)
{
    if (text.size() < 8)
        return 0.0;
    for (int i = 0; i < 8; ++i)
        if (!std::isdigit(static_cast<unsigned char>(text[i])))
            return 0.0;
    TDateTime d = 0.0;
    if (!TryEncodeDate(std::stoi(text.substr(0, 4)), std::stoi(text.substr(4, 2)), std::stoi(text.substr(6, 2)), d))
        return 0.0;
    return d;
}

std::string DateText(TDateTime date)
{
    int y, m, d;
    DecodeDate(date, y, m, d);
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", y, m, d);
    return buffer;
}

// Milliseconds are dropped.
std::string TimeText(TDateTime time)
{
    int h, mi, s, ms;
    DecodeTime(time, h, mi, s, ms);
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d", h, mi, s);
    return buffer;
}

std::string DateTimeText(TDateTime dateTime)
{
    return DateText(dateTime) + " " + TimeText(dateTime);
}

// Tries the date form first: three fields mean a date at midnight, six a date with time, and a
// seventh means trailing text and rejects it. Otherwise a time alone, with or without seconds.
// "10:30" stops the first scan after one field, then gives n = 2 in the second.
bool TryParseDateTimeText(const std::string& text, TDateTime& value)
{
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    char tail = 0;
    TDateTime date = 0, time = 0;
    int n = std::sscanf(text.c_str(), "%d-%d-%d %d:%d:%d%c", &y, &mo, &d, &h, &mi, &s, &tail);
    if (n == 6 || n == 3) {
        if (!TryEncodeDate(y, mo, d, date) || !TryEncodeTime(h, mi, s, 0, time))
            return false;
        value = date + time;
        return true;
    }
    n = std::sscanf(text.c_str(), "%d:%d:%d%c", &h, &mi, &s, &tail);
    if (n == 3 || n == 2) {
        if (n == 2)
            s = 0;
        if (!TryEncodeTime(h, mi, s, 0, time))
            return false;
        value = time;
        return true;
    }
    return false;
}

int CompareIntegers(long long a, long long b)
{
    return a < b ? -1 : (a > b ? 1 : 0);
}

namespace {

// Compares the texts after AnsiLowerCase, so "abc" and "ABC" are equal.
int CompareTextNoCase(const std::string& a, const std::string& b)
{
    std::string la = AnsiLowerCase(a), lb = AnsiLowerCase(b);
    return la < lb ? -1 : (la > lb ? 1 : 0);
}

// The whole text must be a decimal number within int's range.
bool ToInteger(const std::string& text, long long& value)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    errno = 0;
    value = std::strtoll(text.c_str(), &end, 10);
    return *end == '\0' && errno == 0 && value >= INT_MIN && value <= INT_MAX;
}

} // namespace

// If either text fails to parse, both compare as text without case, so a mixed list is not in date
// order throughout.
int CompareAsDateTimes(const std::string& a, const std::string& b)
{
    TDateTime da, db;
    if (!TryParseDateTimeText(a, da) || !TryParseDateTimeText(b, db))
        return CompareTextNoCase(a, b);
    return da < db ? -1 : (da > db ? 1 : 0);
}

int CompareAsIntegers(const std::string& a, const std::string& b)
{
    long long ia, ib;
    if (!ToInteger(a, ia) || !ToInteger(b, ib))
        return CompareTextNoCase(a, b);
    return CompareIntegers(ia, ib);
}

// Unparsable texts count as 0, with no text fallback, so "abc" sorts with "0".
int CompareAsUnsigned(const std::string& a, const std::string& b)
{
    std::uint32_t ua = ParseUnsignedDef(a, 0), ub = ParseUnsignedDef(b, 0);
    return ua < ub ? -1 : (ua > ub ? 1 : 0);
}

// "inbox.dat" and "inbox" both give "inbox.tmp"; a failed removal is ignored.
std::string TempFileName(const std::string& name, bool deleteExisting)
{
    fs::path p(name);
    p.replace_extension(".tmp");
    if (deleteExisting) {
        std::error_code ec;
        fs::remove(p, ec);
    }
    return p.string();
}

void CreateEmptyFile(const std::string& name)
{
    if (FileExists(name))
        return;
    if (std::FILE* f = std::fopen(name.c_str(), "wb"))
        std::fclose(f);
}

// Opens read-only, which fsync accepts; the descriptor is closed whatever the sync returned.
bool SyncToDisk(const std::string& name)
{
    const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

// Source is synced before the rename so the new name never points at unwritten data; the folder is
// synced afterwards so the rename itself is kept. That sync's result is ignored: a successful
// rename returns true.
bool ReplaceFileDurably(const std::string& source, const std::string& target)
{
    if (!SyncToDisk(source))
        return false;
    std::error_code ec;
    fs::rename(source, target, ec);
    if (ec)
        return false;
    const std::string folder = fs::path(target).parent_path().string();
    SyncToDisk(folder.empty() ? "." : folder);
    return true;
}

// Subfolders are neither entered nor removed.
void DeleteFolder(const std::string& folder)
{
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        std::error_code ignored;
        if (entry.is_regular_file(ignored) || entry.is_symlink(ignored))
            fs::remove(entry.path(), ignored);
    }
    fs::remove(folder, ec); // fails silently when something is left
}

std::string UniqueFileName(const std::string& folder, const std::string& name)
{
    long long counter = 0;
    return UniqueFileName(folder, name, counter);
}

// Adds a slash only when the folder lacks one: "mail" and "a.txt" try "mail/a.txt", then
// "mail/a.txt_1", starting at counter.
std::string UniqueFileName(const std::string& folder, const std::string& name, long long& counter)
{
    std::string base = folder;
    if (!base.empty() && base.back() != '/')
        base += '/';
    base += name;
    for (; counter <= INT_MAX; ++counter) {
        std::string candidate = counter == 0 ? base : base + "_" + std::to_string(counter);
        if (!FileExists(candidate))
            return candidate;
    }
    return std::string();
}

// When absolute fails the name itself is used; either is cut to 259 characters.
std::string NormalizeFileName(const std::string& name)
{
    if (name.empty())
        return name;
    std::error_code ec;
    std::string full = fs::absolute(name, ec).lexically_normal().string();
    if (ec)
        full = name;
    return full.substr(0, 259);
}

std::string ProgramFilesFolder()
{
    std::error_code ec;
    return fs::is_directory("/usr/bin", ec) ? "/usr/bin/" : std::string();
}

bool FileExists(const std::string& name)
{
    std::error_code ec;
    return !name.empty() && fs::exists(name, ec);
}

bool ReadWholeFile(const std::string& name, std::string& bytes)
{
    bytes.clear();
    const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info{};
    // One byte more than the size, so that a file of that size ends at the first read
    // that finds nothing; a file that grows meanwhile is read to its new end.
    std::size_t capacity = ::fstat(fd, &info) == 0 && info.st_size > 0 ? static_cast<std::size_t>(info.st_size) + 1 : 4096;
    std::size_t length = 0;
    bool ok = true;
    for (;;) {
        // A full buffer means the file grew since fstat; doubling keeps reading to its new end.
        if (length == capacity)
            capacity *= 2;
        bytes.resize(capacity);
        const ssize_t n = ::read(fd, bytes.data() + length, capacity - length);
        // A read interrupted by a signal is retried.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        length += static_cast<std::size_t>(n);
    }
    ::close(fd);
    bytes.resize(ok ? length : 0);
    return ok;
}

bool ReadLine(TFileStream& stream, std::string& text)
{
    text.clear();
    // "At its end" is the stream's end-of-file state, set by the read that hit the end,
    // so a file ending with a line feed yields one more, empty, line.
    if (!stream.IsOpen() || !stream.Good())
        return false;
    // The line feed is consumed but not stored; a carriage return before it stays in text.
    int c = stream.GetChar();
    while (c >= 0 && c != '\n') {
        text += static_cast<char>(c);
        c = stream.GetChar();
    }
    return true;
}
