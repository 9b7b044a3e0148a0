#include "platform/codec.h"

#include <cerrno>
#include <iconv.h>

namespace {

// iconv with a replacement for every byte it cannot take; false when the pair is unknown.
bool Convert(std::string_view in, const char* to, const char* from, std::string& out)
{
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return false;
    out.clear();
    // Room for CJK text either way (two bytes against three) without doubling a large text.
    out.reserve(in.size() + in.size() / 2 + 16);
    char buffer[4096];
    char* src = const_cast<char*>(in.data());
    std::size_t srcLeft = in.size();
    while (srcLeft > 0) {
        char* dst = buffer;
        std::size_t dstLeft = sizeof buffer;
        std::size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
        out.append(buffer, dst - buffer);
        if (r == static_cast<std::size_t>(-1)) {
            if (errno == E2BIG)
                continue;
            // EILSEQ or EINVAL: a byte that does not convert, or a cut-off sequence.
            out += '?';
            ++src;
            --srcLeft;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    char* dst = buffer;
    std::size_t dstLeft = sizeof buffer;
    iconv(cd, nullptr, nullptr, &dst, &dstLeft);
    out.append(buffer, dst - buffer);
    iconv_close(cd);
    return true;
}

bool IsAscii(std::string_view text)
{
    for (unsigned char c : text)
        if (c >= 0x80)
            return false;
    return true;
}

} // namespace

const char* CodePageCharset()
{
    return "GB18030";
}

std::string CodePageToUtf8(std::string_view text)
{
    if (IsAscii(text))
        return std::string(text);
    std::string out;
    return Convert(text, "UTF-8", CodePageCharset(), out) ? out : std::string(text);
}

std::string Utf8ToCodePage(std::string_view text)
{
    if (IsAscii(text))
        return std::string(text);
    std::string out;
    return Convert(text, CodePageCharset(), "UTF-8", out) ? out : std::string(text);
}

std::string CharsetToCodePage(std::string_view text, const std::string& charset)
{
    // No shortcut for ASCII bytes: ISO-2022-JP, UTF-7 and HZ are seven-bit charsets.
    if (charset.empty() || text.empty())
        return std::string(text);
    std::string out;
    return Convert(text, CodePageCharset(), charset.c_str(), out) ? out : std::string(text);
}
