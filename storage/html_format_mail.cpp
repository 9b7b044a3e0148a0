/*
 * Loads HTML markers from a data file, one per line and lower-cased, and looks for any of them in
 * a lower-cased copy of a text.
 */
#include "storage/html_format_mail.h"

#include "app/file_stream.h"
#include "app/global_names.h"
#include "app/utilities.h"
#include "platform/mbcs.h"

THtmlFormatMail::THtmlFormatMail()
{
    TFileStream file;
    // A file that can't be opened leaves Markers empty, so IsHtmlFormatted then always gives
    // false.
    if (!file.Open(DataFilePath(kHtmlFormatFileName), TFileStream::TMode::Read))
        return;
    std::string line;
    while (ReadLine(file, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        Markers.push_back(AnsiLowerCase(line));
    }
}

bool THtmlFormatMail::IsHtmlFormatted(std::string_view text) const
{
    if (Markers.empty())
        return false;
    std::string lower = AnsiLowerCase(text);
    for (const std::string& marker : Markers)
        if (!marker.empty() && AnsiFind(lower, marker) != std::string::npos)
            return true;
    return false;
}
