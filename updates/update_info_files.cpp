/*
 * Parses the update server's text info files into lines and reads keyed values from them as text,
 * versions and numbers. Load splits the file into lines without CR and passes them to ReadLines,
 * which the soft-update file overrides to split off its release notes. Value scans every key line,
 * so the last match wins.
 */
#include "updates/update_info_files.h"

#include "app/file_stream.h"
#include "app/utilities.h"
#include "platform/mbcs.h"

#include <cerrno>
#include <cstdlib>

bool TUpdateInfoFile::Load(const std::string& fileName)
{
    TFileStream stream;
    if (!FileExists(fileName) || !stream.Open(fileName, TFileStream::TMode::Read))
        return false;
    std::vector<std::string> lines;
    std::string line;
    while (ReadLine(stream, line)) {
        // Strips the CR of CR LF line ends so that values do not carry it.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    // ReadLine gives one more, empty, line after a final line feed.
    if (!lines.empty() && lines.back().empty())
        lines.pop_back();
    ReadLines(std::move(lines));
    return true;
}

void TUpdateInfoFile::ReadLines(std::vector<std::string> lines)
{
    KeyLines = std::move(lines);
}

std::string TUpdateInfoFile::Value(const std::string& key) const
{
    std::string prefix = AnsiLowerCase(key) + "=";
    std::string value;
    for (const std::string& line : KeyLines)
        if (AnsiLowerCase(line.substr(0, prefix.size())) == prefix)
            value = line.substr(prefix.size());
    return value;
}

TProgramVersion TUpdateInfoFile::VersionValue(const std::string& key) const
{
    TProgramVersion version;
    SplitVersion(Value(key), ".", version.Major, version.Minor, version.Release);
    return version;
}

std::uint32_t TUpdateInfoFile::NumberValue(const std::string& key) const
{
    std::string text = Value(key);
    char* end = nullptr;
    errno = 0;
    unsigned long long number = std::strtoull(text.c_str(), &end, 10);
    // Any text that is not purely decimal gives 0: an empty value, trailing text such as "12a", a
    // minus sign (which strtoull would accept and negate), or a value over 32 bits such as
    // 4294967296.
    if (text.empty() || *end != '\0' || errno != 0 || text.find('-') != std::string::npos
        || number > 0xFFFFFFFFull)
        return 0;
    return static_cast<std::uint32_t>(number);
}

TDateTime TSoftUpdatesInfoFile::ReleaseDate() const
{
    return DateFromYYYYMMDD(Value("ReleaseDate"));
}

void TSoftUpdatesInfoFile::ReadLines(std::vector<std::string> lines)
{
    std::vector<std::string> keyLines, notes;
    bool inNotes = false;
    for (std::string& line : lines) {
        // Only the first empty line switches to the notes; later empty lines stay in the notes.
        if (!inNotes && line.empty())
            inNotes = true;
        else
            (inNotes ? notes : keyLines).push_back(std::move(line));
    }
    KeyLines = std::move(keyLines);
    Notes = StringListText(notes);
}
