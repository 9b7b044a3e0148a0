#include "platform/mbcs.h"

namespace {

bool InRange(unsigned char c, unsigned char lo, unsigned char hi)
{
    return c >= lo && c <= hi;
}

char LowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

char UpperAscii(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

template <char (*Map)(char)>
std::string MapAscii(std::string_view text)
{
    std::string out(text);
    for (std::size_t i = 0; i < out.size();) {
        // A byte below 0x81 is a character of its own: only the others need measuring.
        if (static_cast<unsigned char>(out[i]) < 0x81) {
            out[i] = Map(out[i]);
            ++i;
            continue;
        }
        std::size_t n = CharLength(out, i);
        if (n == 1)
            out[i] = Map(out[i]);
        i += n;
    }
    return out;
}

} // namespace

std::size_t CharLength(std::string_view text, std::size_t pos)
{
    if (pos >= text.size())
        return 0;
    auto b = [&](std::size_t i) { return static_cast<unsigned char>(text[pos + i]); };
    std::size_t left = text.size() - pos;
    if (!InRange(b(0), 0x81, 0xFE) || left < 2)
        return 1;
    if (InRange(b(1), 0x30, 0x39)) {
        if (left >= 4 && InRange(b(2), 0x81, 0xFE) && InRange(b(3), 0x30, 0x39))
            return 4;
        return 1;
    }
    if (InRange(b(1), 0x40, 0x7E) || InRange(b(1), 0x80, 0xFE))
        return 2;
    return 1;
}

std::size_t FittingLength(std::string_view text, std::size_t max)
{
    // No character runs past the text's end, so a text that fits fits whole.
    if (text.size() <= max)
        return text.size();
    std::size_t end = 0;
    while (end < text.size()) {
        std::size_t n = CharLength(text, end);
        if (end + n > max)
            break;
        end += n;
    }
    return end;
}

bool IsLeadByte(std::string_view text, std::size_t pos)
{
    return CharLength(text, pos) > 1;
}

std::string AnsiLowerCase(std::string_view text)
{
    return MapAscii<LowerAscii>(text);
}

std::string AnsiUpperCase(std::string_view text)
{
    return MapAscii<UpperAscii>(text);
}

bool AnsiSameText(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    // Up to the first byte that may start a double-byte character every byte is a
    // character of its own: those compare without copies (field names are ASCII).
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (static_cast<unsigned char>(a[i]) >= 0x80 || static_cast<unsigned char>(b[i]) >= 0x80)
            return AnsiLowerCase(a) == AnsiLowerCase(b);
        if (LowerAscii(a[i]) != LowerAscii(b[i]))
            return false;
    }
    return true;
}

std::size_t AnsiFind(std::string_view text, std::string_view part, std::size_t start)
{
    if (part.empty())
        return start <= text.size() ? start : std::string_view::npos;
    std::size_t boundary = 0;
    while (boundary < start && boundary < text.size())
        boundary += CharLength(text, boundary);
    // The byte search runs ahead; characters are walked only up to each hit, so that
    // a text without the part costs one fast scan (rules search long texts often).
    for (;;) {
        std::size_t hit = text.find(part, boundary);
        if (hit == std::string_view::npos)
            return hit;
        while (boundary < hit)
            boundary += CharLength(text, boundary);
        if (boundary == hit)
            return hit;
    }
}
