/*
 * Splits header text into lines, treats a line with a colon after a non-empty name as a field, and
 * folds lines that start with a blank or tab into the field before them. ParseFields is the one
 * parse behind both lookups: THeaderList::Parse keeps every field and Value joins the matches
 * later, while HeaderFieldValue filters by name and joins while parsing. Both add one blank per
 * continuation and CR LF between matches, so they give the same string for a name.
 */
#include "storage/header_list.h"

#include "storage/header_field_value.h"

#include "platform/mbcs.h"

namespace {

// Blanks, tabs, CR and LF are cut from both ends, so "  Subject \r" gives "Subject"; an empty or
// all-blank text gives an empty view.
std::string_view Trim(std::string_view text)
{
    const char* blanks = " \t\r\n";
    std::size_t begin = text.find_first_not_of(blanks);
    if (begin == std::string_view::npos)
        return {};
    std::size_t end = text.find_last_not_of(blanks);
    return text.substr(begin, end + 1 - begin);
}

// The fields of the header text that wanted(name) keeps, each passed to add(name,
// value) and its continuation lines to more(text): the parse THeaderList::Parse makes.
template <typename TWanted, typename TAdd, typename TMore>
void ParseFields(std::string_view headerText, TWanted wanted, TAdd add, TMore more)
{
    // Whether the last field line was kept; continuations only reach a kept field, so those of
    // skipped fields, or of lines with no colon, are dropped.
    bool inField = false;
    std::size_t start = 0;
    while (start < headerText.size()) {
        // A last line without LF runs to the end of the text; start then passes the size and the
        // loop ends.
        std::size_t end = headerText.find('\n', start);
        if (end == std::string_view::npos)
            end = headerText.size();
        std::string_view line = headerText.substr(start, end - start);
        start = end + 1;
        // A CR LF ending leaves a CR that is cut here, so LF alone parses the same.
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        // An all-blank continuation adds nothing but leaves inField as it was.
        if (!line.empty() && (line[0] == ' ' || line[0] == '\t')) {
            std::string_view rest = Trim(line);
            if (inField && !rest.empty())
                more(rest);
            continue;
        }
        std::size_t colon = line.find(':');
        // A line with no colon, or with the colon first, is no field and also ends the
        // continuation of the field before it; "Subject : hi" gives name "Subject" and value "hi".
        inField = colon != std::string_view::npos && colon > 0 && wanted(Trim(line.substr(0, colon)));
        if (inField)
            add(Trim(line.substr(0, colon)), Trim(line.substr(colon + 1)));
    }
}

// One blank joins the parts, none while the value is still empty: "a" then "b" gives "a b".
void AppendContinuation(std::string& value, std::string_view more)
{
    if (!value.empty())
        value += ' ';
    value += more;
}

} // namespace

// Clearing first makes a second Parse replace the list. Fields.back() always exists in the
// continuation callback, because ParseFields calls more only while inField, which is set only when
// add has just pushed a field.
void THeaderList::Parse(std::string_view headerText)
{
    Fields.clear();
    ParseFields(
        headerText, [](std::string_view) { return true; },
        [&](std::string_view name, std::string_view value) { Fields.push_back({std::string(name), std::string(value)}); },
        [&](std::string_view more) { AppendContinuation(Fields.back().Value, more); });
}

std::string HeaderFieldValue(std::string_view headerText, std::string_view name)
{
    std::string out;
    // Where the current match's value starts in out; npos until the first match, so CR LF goes
    // only between matches.
    std::size_t valueStart = std::string::npos;
    ParseFields(
        headerText, [&](std::string_view field) { return AnsiSameText(field, name); },
        [&](std::string_view, std::string_view value) {
            if (valueStart != std::string::npos)
                out += "\r\n";
            valueStart = out.size();
            out += value;
        },
        [&](std::string_view more) {
            // A blank only when the current match's own value is not empty, as AppendContinuation
            // does for one field.
            if (out.size() > valueStart)
                out += ' ';
            out += more;
        });
    return out;
}

// Two Received fields with values "a" and "b" give "a\r\nb".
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
