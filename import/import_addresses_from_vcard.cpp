/*
 * Reads a vCard file into logical lines, joining folded continuation lines first, then passes each
 * line's EMAIL value to Take and counts the accepted ones. EmailValue gives an empty string for
 * every other line, so Take is also called with empty text.
 */
#include "import/import_addresses_from_vcard.h"

#include "app/file_stream.h"
#include "app/utilities.h"
#include "platform/codec.h"
#include "platform/mbcs.h"

#include <algorithm>

namespace {

std::string Trim(const std::string& text)
{
    std::size_t begin = text.find_first_not_of(" \t\r");
    if (begin == std::string::npos)
        return std::string();
    return text.substr(begin, text.find_last_not_of(" \t\r") + 1 - begin);
}

// The address of an EMAIL content line ("item1.EMAIL;TYPE=INTERNET:bob@example.com");
// empty for any other line.
std::string EmailValue(const std::string& line)
{
    std::size_t colon = line.find(':');
    if (colon == std::string::npos)
        return std::string();
    // The property name ends at the first ';' or at the colon, whichever comes first:
    // "item1.EMAIL;TYPE=INTERNET:x" gives "item1.EMAIL", and a ';' inside the value is never
    // reached.
    std::string name = line.substr(0, std::min(colon, line.find(';')));
    // A group prefix up to the last dot is dropped, leaving "EMAIL".
    std::size_t dot = name.rfind('.');
    if (dot != std::string::npos)
        name.erase(0, dot + 1);
    return AnsiSameText(name, "EMAIL") ? Utf8ToCodePage(Trim(line.substr(colon + 1))) : std::string();
}

} // namespace

int TImportAddressesFromVCard::Import(const std::string& source, bool add)
{
    StartRun();
    TFileStream file;
    if (!FileExists(source) || !file.Open(source, TFileStream::TMode::Read))
        return -1;
    std::vector<std::string> lines;
    for (std::string line; ReadLine(file, line);) {
        // The CR of a CRLF ending is dropped before folding, so a joined line has no CR in its
        // middle.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // A line that starts with a blank goes on the one before it.
        if (!lines.empty() && !line.empty() && (line[0] == ' ' || line[0] == '\t'))
            lines.back() += line.substr(1);
        else
            lines.push_back(line);
    }
    int count = 0;
    for (const auto& line : lines)
        if (Take(EmailValue(line), add))
            ++count;
    Filters.Flush();
    return count;
}
