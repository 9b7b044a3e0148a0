#include "storage/html_entity.h"

#include "platform/codec.h"

#include <cstdint>

namespace {

// A character above ASCII in the code page. Code points are Unicode (as in HTML), so
// they go through the codec rather than being taken as raw bytes, which would be
// stray lead bytes (or zero bytes) in the code page.
std::string CodePointText(std::uint32_t cp)
{
    if (cp < 0x80)
        return std::string(1, static_cast<char>(cp));
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return " ";
    std::string utf8;
    if (cp < 0x800) {
        utf8 += static_cast<char>(0xC0 | (cp >> 6));
    } else if (cp < 0x10000) {
        utf8 += static_cast<char>(0xE0 | (cp >> 12));
        utf8 += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    } else {
        utf8 += static_cast<char>(0xF0 | (cp >> 18));
        utf8 += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        utf8 += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    }
    utf8 += static_cast<char>(0x80 | (cp & 0x3F));
    return Utf8ToCodePage(utf8);
}

int DigitValue(char c, bool hex)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (hex && c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (hex && c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::string NumericEntity(std::string_view digits)
{
    bool hex = !digits.empty() && (digits[0] == 'x' || digits[0] == 'X');
    if (hex)
        digits.remove_prefix(1);
    std::uint32_t value = 0;
    bool any = false;
    for (char c : digits) {
        int d = DigitValue(c, hex);
        if (d < 0)
            break;
        any = true;
        // Saturate: anything this large is no character anyway.
        value = value > 0x10FFFF ? value : value * (hex ? 16 : 10) + static_cast<std::uint32_t>(d);
    }
    if (!any || value == 0)
        return " ";
    return CodePointText(value);
}

} // namespace

std::string DecodeEntity(std::string_view name, bool withNames)
{
    if (!name.empty() && name[0] == '#')
        return NumericEntity(name.substr(1));
    if (withNames) {
        struct TEntity {
            std::string_view Name;
            std::uint32_t CodePoint;
        };
        static const TEntity kEntities[] = {{"lt", '<'},       {"gt", '>'},      {"quot", '"'},
                                            {"amp", '&'},      {"copy", 0xA9},   {"reg", 0xAE},
                                            {"pound", 0xA3},   {"yen", 0xA5}};
        for (const TEntity& e : kEntities)
            if (name == e.Name)
                return CodePointText(e.CodePoint);
    }
    return " ";
}
