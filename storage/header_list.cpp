#include "storage/header_list.h"

#include "platform/mbcs.h"

namespace {

std::string_view Trim(std::string_view text)
{
    const char* blanks = " \t\r\n";
    std::size_t begin = text.find_first_not_of(blanks);
    if (begin == std::string_view::npos)
        return {};
    std::size_t end = text.find_last_not_of(blanks);
    return text.substr(begin, end + 1 - begin);
}

} // namespace

void THeaderList::Parse(std::string_view headerText)
{
    Fields.clear();
    bool inField = false;
    std::size_t start = 0;
    while (start < headerText.size()) {
        std::size_t end = headerText.find('\n', start);
        if (end == std::string_view::npos)
            end = headerText.size();
        std::string_view line = headerText.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (!line.empty() && (line[0] == ' ' || line[0] == '\t')) {
            std::string_view more = Trim(line);
            if (inField && !more.empty()) {
                std::string& value = Fields.back().Value;
                if (!value.empty())
                    value += ' ';
                value += more;
            }
            continue;
        }
        std::size_t colon = line.find(':');
        inField = colon != std::string_view::npos && colon > 0;
        if (inField)
            Fields.push_back({std::string(Trim(line.substr(0, colon))), std::string(Trim(line.substr(colon + 1)))});
    }
}

std::string THeaderList::Value(std::string_view name) const
{
    std::string out;
    bool first = true;
    for (const THeaderField& f : Fields) {
        if (!AnsiSameText(f.Name, name))
            continue;
        if (!first)
            out += "\r\n";
        out += f.Value;
        first = false;
    }
    return out;
}
