/*
 * Reads and edits the countries file, a text file whose first three lines are a version line, an
 * action line and an empty line, followed by one "code,name=flag" line per country. A
 * TCountriesFile reads the whole file for every query and rewrites it whole for every change. The
 * free functions seed the file from the shipped list and check a message's country codes against
 * the blocked list that BlockedCodes produces. Keeping the header lines in place matters:
 * CountryAction reads the second line and Countries starts at the fourth.
 */
#include "filtering/countries_file.h"

#include "app/cannot_open_file.h"
#include "app/global_names.h"
#include "app/open_with_retry.h"
#include "app/shipped_resource.h"
#include "app/string_table.h"
#include "app/utilities.h"
#include "platform/codec.h"
#include "platform/mbcs.h"

#include <limits>

namespace {

constexpr char kShippedCountries[] = "countries.txt";
constexpr char kHeaderLines[] = "Version=1.0\r\nActionType=1\r\n\r\n";
constexpr int kDefaultAction = 1;

// The lines of a text, without their line ends.
std::vector<std::string> Lines(const std::string& text)
{
    // A final line end adds no empty line, so "a\r\nb\r\n" gives {"a", "b"}. A blank line in the
    // middle stays as an empty entry, which keeps line indexes aligned with the file.
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t lf = text.find('\n', start);
        std::size_t end = lf == std::string::npos ? text.size() : lf;
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

// Where line n (0-based) begins and ends (before its line end); false when there is none.
bool LineBounds(const std::string& text, int n, std::size_t& begin, std::size_t& end)
{
    begin = 0;
    for (int i = 0; i < n; ++i) {
        std::size_t lf = text.find('\n', begin);
        if (lf == std::string::npos)
            return false;
        begin = lf + 1;
    }
    if (begin >= text.size())
        return false;
    end = text.find('\n', begin);
    if (end == std::string::npos)
        end = text.size();
    if (end > begin && text[end - 1] == '\r')
        --end;
    return true;
}

// The value of the action line as a decimal number: blanks around it, a sign and
// leading zeros are allowed ("03", " 3", "+3"); false for anything else or a number
// out of range.
bool ReadActionNumber(const std::string& text, int& value)
{
    std::size_t begin = text.find_first_not_of(" \t");
    std::size_t end = text.find_last_not_of(" \t");
    if (begin == std::string::npos)
        return false;
    std::string number = text.substr(begin, end - begin + 1);
    std::size_t i = 0;
    bool negative = false;
    // Example: " +3 " trims to "+3", the sign is skipped, and v becomes 3. A lone "-" leaves no
    // digits and is rejected.
    if (number[0] == '+' || number[0] == '-') {
        negative = number[0] == '-';
        i = 1;
    }
    if (i == number.size())
        return false;
    long long v = 0;
    for (; i < number.size(); ++i) {
        if (number[i] < '0' || number[i] > '9')
            return false;
        v = v * 10 + (number[i] - '0');
        // The check runs after each digit, so v stays far inside the long long range before the
        // loop stops.
        if (v > std::numeric_limits<int>::max())
            return false;
    }
    value = static_cast<int>(negative ? -v : v);
    return true;
}

bool ParseCountryLine(const std::string& line, TCountryInfo& info)
{
    std::size_t comma = line.find(',');
    // The '=' is looked for only after the comma, so the name may contain commas but ends at its
    // first '='.
    std::size_t equals = comma == std::string::npos ? comma : line.find('=', comma + 1);
    if (equals == std::string::npos)
        return false;
    info.Code = line.substr(0, comma);
    info.Name = line.substr(comma + 1, equals - comma - 1);
    // Only the exact text "1" blocks; "01", " 1" or nothing after '=' read as not blocked.
    info.Blocked = line.substr(equals + 1) == "1";
    return true;
}

void WriteTextFile(const std::string& name, const std::string& text)
{
    TFileStream stream;
    OpenWithRetry(stream, name, TFileStream::TMode::CreateTruncate);
    stream.WriteText(text);
    stream.Close();
    // Good is checked after Close, so a failure while opening, writing or closing all surface as
    // ECannotOpenFile.
    if (!stream.Good())
        throw ECannotOpenFile(name);
}

} // namespace

TCountriesFile::TCountriesFile(TOpenFor openFor)
    : FileName(CountriesFilePath()), Reader(openFor == TOpenFor::Reading)
{
    if (!Reader && !FileExists(FileName))
        WriteAll(kHeaderLines);
}

std::string TCountriesFile::ReadAll() const
{
    if (Reader && !FileExists(FileName))
        return {};
    TFileStream stream;
    OpenWithRetry(stream, FileName, TFileStream::TMode::Read);
    std::string text(static_cast<std::size_t>(stream.SeekEnd()), '\0');
    stream.Seek(0);
    stream.ReadBytes(text.data(), text.size());
    if (!stream.Good())
        throw ECannotOpenFile(FileName);
    return text;
}

void TCountriesFile::WriteAll(const std::string& text) const
{
    WriteTextFile(FileName, text);
}

std::string TCountriesFile::BlockedCodes() const
{
    std::string codes;
    for (const TCountryInfo& c : Countries())
        if (c.Blocked)
            codes += c.Code + ",";
    return codes;
}

int TCountriesFile::CountryAction() const
{
    std::vector<std::string> lines = Lines(ReadAll());
    // An empty or one-line file, an action line without '=', a non-number or a value outside 1–3
    // all give kDefaultAction. For example, "ActionType=7" gives 1.
    if (lines.size() < 2)
        return kDefaultAction;
    std::size_t equals = lines[1].find('=');
    if (equals == std::string::npos)
        return kDefaultAction;
    int action = 0;
    return ReadActionNumber(lines[1].substr(equals + 1), action) && action >= 1 && action <= 3 ? action
                                                                                                : kDefaultAction;
}

void TCountriesFile::SetCountryAction(int action)
{
    std::string text = ReadAll();
    std::size_t begin = 0, end = 0;
    // Without a second line nothing is written. The action is stored unchecked; CountryAction
    // reads an out-of-range value back as the default.
    if (!LineBounds(text, 1, begin, end))
        return;
    text.replace(begin, end - begin, "ActionType=" + std::to_string(action));
    WriteAll(text);
}

std::vector<TCountryInfo> TCountriesFile::Countries() const
{
    std::vector<TCountryInfo> countries;
    std::vector<std::string> lines = Lines(ReadAll());
    // Lines that do not parse, or that have an empty code or name, are skipped.
    for (std::size_t i = 3; i < lines.size(); ++i) {
        TCountryInfo info;
        if (ParseCountryLine(lines[i], info) && !info.Code.empty() && !info.Name.empty())
            countries.push_back(std::move(info));
    }
    return countries;
}

bool TCountriesFile::SetBlocked(const std::string& code, bool blocked)
{
    std::string text = ReadAll();
    std::string lower = AnsiLowerCase(text);
    std::string key = AnsiLowerCase(code) + ",";
    // The code is looked for at line starts only, so that a name cannot be taken for it.
    std::size_t at = lower.find(key);
    // A match counts only at offset 0 or right after '\n'.
    while (at != std::string::npos && at != 0 && lower[at - 1] != '\n')
        at = lower.find(key, at + 1);
    if (code.empty() || at == std::string::npos)
        return false;
    std::size_t lineEnd = text.find_first_of("\r\n", at);
    if (lineEnd == std::string::npos)
        lineEnd = text.size();
    std::size_t equals = text.find('=', at);
    // A code line with no '=' is left as it is and reported as not found.
    if (equals == std::string::npos || equals >= lineEnd)
        return false;
    char flag = blocked ? '1' : '0';
    // The first character after '=' is overwritten, so "xx,Name=0" becomes "xx,Name=1". A line
    // ending at '=' gets the flag inserted.
    if (equals + 1 < lineEnd)
        text[equals + 1] = flag;
    else
        text.insert(equals + 1, 1, flag);
    WriteAll(text);
    return true;
}

void InstallShippedCountries()
{
    if (FileExists(CountriesFilePath()))
        return;
    std::string text = kHeaderLines;
    for (const std::string& line : Lines(std::string(ShippedResource(kShippedCountries)))) {
        std::size_t comma = line.find(',');
        // Comment lines starting with '#', empty lines and lines without a comma are dropped.
        // Every kept country is converted to the code page and starts unblocked with "=0".
        if (comma != std::string::npos && !line.empty() && line[0] != '#')
            text += Utf8ToCodePage(line) + "=0\r\n";
    }
    WriteTextFile(CountriesFilePath(), text);
}

bool IsCountryBlocked(const std::string& blockedCodes, const std::vector<std::string>& codes, std::string& reason)
{
    // "," + list, so that every code in it is framed by commas.
    std::string blocked(1, ',');
    blocked += AnsiLowerCase(blockedCodes);
    for (const std::string& code : codes) {
        std::string framed(1, ',');
        framed += AnsiLowerCase(code) + ",";
        // Because both sides are framed by commas, only whole codes match. In ",xx,yy,", the code
        // "y" becomes ",y," and finds nothing, while "yy" finds ",yy,". The first matching code,
        // in the order given, names the reason.
        if (blocked.find(framed) != std::string::npos) {
            reason = FormatText(LoadNamedText("CountryBlockedReason"), {code});
            return true;
        }
    }
    reason.clear();
    return false;
}
