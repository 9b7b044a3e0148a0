/*
 * Splits a message header into name and value pairs once, at construction, and answers lookups
 * from that list. The constructor walks the text line by line, drops a trailing CR, and folds
 * lines that start with a blank or tab into the previous value. Each name stays a view into the
 * header text. Value matches names with an ASCII case fold and joins the matches with CR LF.
 * ReadCommonFields caches three lookups, and until it runs the accessors return empty strings.
 */
#include "filters_module/header_field_getter.h"

namespace {

// Lengths must be equal first, then bytes are compared one by one with only A to Z folded to lower
// case; any other byte, including a non-ASCII one, must match exactly.
bool SameName(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

} // namespace

std::string_view TrimText(std::string_view text)
{
    std::size_t begin = 0, end = text.size();
    // Drops every byte up to and including the space at each end, so tabs, CR and other control
    // bytes go too; an all-blank text gives an empty view.
    while (begin < end && static_cast<unsigned char>(text[begin]) <= ' ')
        ++begin;
    while (end > begin && static_cast<unsigned char>(text[end - 1]) <= ' ')
        --end;
    return text.substr(begin, end - begin);
}

THeaderFieldGetter::THeaderFieldGetter(std::string_view headerText)
{
    try {
        std::size_t pos = 0;
        while (pos < headerText.size()) {
            std::size_t end = headerText.find('\n', pos);
            if (end == std::string_view::npos)
                end = headerText.size();
            std::string_view line = headerText.substr(pos, end - pos);
            // When no newline is left, end equals the size and pos moves one past it, which ends
            // the loop.
            pos = end + 1;
            if (!line.empty() && line.back() == '\r')
                line.remove_suffix(1);
            if (line.empty())
                continue;
            // A continuation before any field has nothing to join and is dropped; for example
            // "Subject: Hi" followed by "  there" gives the value "Hi there".
            if (line[0] == ' ' || line[0] == '\t') {
                if (!Fields.empty()) {
                    Fields.back().Value += ' ';
                    Fields.back().Value += TrimText(line);
                }
                continue;
            }
            std::size_t colon = line.find(':');
            if (colon == std::string_view::npos || colon == 0)
                continue;
            // The name is kept exactly as written, so a blank before the colon becomes part of it
            // and SameName will not match it.
            Fields.push_back({line.substr(0, colon), std::string(TrimText(line.substr(colon + 1)))});
        }
    } catch (...) {
        // An exception while building the list leaves no fields, so every later lookup returns
        // empty.
        Fields.clear();
    }
}

void THeaderFieldGetter::ReadCommonFields()
{
    ContentTypeValue = Value("Content-Type");
    SubjectValue = Value("Subject");
    XMailerValue = Value("X-Mailer");
}

std::string THeaderFieldGetter::Value(std::string_view name) const
{
    try {
        std::string value;
        bool first = true;
        for (const TField& field : Fields) {
            if (!SameName(field.Name, name))
                continue;
            if (!first)
                value += "\r\n";
            value += TrimText(field.Value);
            first = false;
        }
        return value;
    } catch (...) {
        return std::string();
    }
}
