/*
 * Serves message and named texts parsed once from the shipped strings.txt, and fills arguments
 * into such texts. Each useful line holds a key, a tab and an escaped text. Keys starting with a
 * digit go to the numbered map and others to the named map. Each text is unescaped, then converted
 * from UTF-8 to the code page.
 */
#include "app/string_table.h"

#include "app/shipped_resource.h"
#include "platform/codec.h"

#include <cctype>
#include <cstddef>
#include <map>
#include <mutex>
#include <string_view>
#include <vector>

namespace {

struct TStringTable {
    std::map<int, std::string> Numbered;
    std::map<std::string, std::string> Named;
};

// \r, \n and \t become control characters; a backslash before any other character keeps just that
// character, and a final lone backslash stays.
std::string Unescape(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size()) {
            char c = text[++i];
            switch (c) {
            case 'r': out += '\r'; break;
            case 'n': out += '\n'; break;
            case 't': out += '\t'; break;
            default: out += c; break;
            }
        } else {
            out += text[i];
        }
    }
    return out;
}

const TStringTable& Table()
{
    // A function-local static, so the file is parsed once even if first calls run at the same
    // time.
    static const TStringTable table = [] {
        TStringTable t;
        std::string_view all = ShippedResource("strings.txt");
        while (!all.empty()) {
            std::size_t end = all.find('\n');
            std::string_view line = all.substr(0, end);
            all = end == std::string_view::npos ? std::string_view() : all.substr(end + 1);
            if (!line.empty() && line.back() == '\r')
                line.remove_suffix(1);
            if (line.empty() || line.front() == '#')
                continue;
            std::size_t tab = line.find('\t');
            if (tab == std::string_view::npos)
                continue;
            std::string key(line.substr(0, tab));
            std::string text = Utf8ToCodePage(Unescape(line.substr(tab + 1)));
            if (!key.empty() && std::isdigit(static_cast<unsigned char>(key[0])))
                t.Numbered[std::stoi(key)] = std::move(text);
            else
                t.Named[key] = std::move(text);
        }
        return t;
    }();
    return table;
}

} // namespace

std::string LoadMessageText(int number)
{
    auto& n = Table().Numbered;
    auto it = n.find(number);
    return it == n.end() ? std::string() : it->second;
}

std::string LoadNamedText(const std::string& name)
{
    auto& n = Table().Named;
    auto it = n.find(name);
    return it == n.end() ? std::string() : it->second;
}

std::string FormatText(const std::string& format, const std::initializer_list<std::string>& args)
{
    return FormatText(format, std::vector<std::string>(args));
}

// %s and %d both insert the next argument as text, and a missing argument inserts nothing. %N:s or
// %N:d inserts argument N (counted from 0) and makes the next %s take N+1, and %% gives one %. For
// example, "%1:s, %s" with {"a","b","c"} gives "b, c".
std::string FormatText(const std::string& format, const std::vector<std::string>& a)
{
    std::string out;
    std::size_t next = 0;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%' || i + 1 >= format.size()) {
            out += format[i];
            continue;
        }
        char c = format[i + 1];
        if (c == '%') {
            out += '%';
            ++i;
        } else if (c == 's' || c == 'd') {
            if (next < a.size())
                out += a[next];
            ++next;
            ++i;
        } else if (std::isdigit(static_cast<unsigned char>(c))) {
            std::size_t j = i + 1;
            std::size_t index = 0;
            while (j < format.size() && std::isdigit(static_cast<unsigned char>(format[j])))
                index = index * 10 + (format[j++] - '0');
            if (j + 1 < format.size() && format[j] == ':' && (format[j + 1] == 's' || format[j + 1] == 'd')) {
                if (index < a.size())
                    out += a[index];
                next = index + 1;
                i = j + 1;
            } else {
                // Any other % form is copied as it is, along with the characters after it.
                out += '%';
            }
        } else {
            out += '%';
        }
    }
    return out;
}
