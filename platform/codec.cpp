#include "platform/codec.h"

#include <algorithm>
#include <cerrno>
#include <iconv.h>
#include <vector>

namespace {

// The conversions a thread used last, kept open: closing the last one of a charset
// unloads its module, and loading it again for every message cost more than the check.
class TConversionCache {
public:
    ~TConversionCache()
    {
        for (TEntry& entry : Entries)
            iconv_close(entry.Cd);
    }

    iconv_t Open(const char* to, const char* from)
    {
        for (std::size_t i = 0; i < Entries.size(); ++i)
            if (Entries[i].To == to && Entries[i].From == from) {
                // The most recent first, so the least used one is the one to go.
                std::rotate(Entries.begin(), Entries.begin() + i, Entries.begin() + i + 1);
                iconv(Entries[0].Cd, nullptr, nullptr, nullptr, nullptr);
                return Entries[0].Cd;
            }
        iconv_t cd = iconv_open(to, from);
        if (cd == reinterpret_cast<iconv_t>(-1))
            return cd;
        // Mail names its charsets: a bound keeps hostile mail from holding every module.
        if (Entries.size() == kMaxEntries) {
            iconv_close(Entries.back().Cd);
            Entries.pop_back();
        }
        Entries.insert(Entries.begin(), TEntry{to, from, cd});
        return cd;
    }

private:
    static constexpr std::size_t kMaxEntries = 16;
    struct TEntry {
        std::string To, From;
        iconv_t Cd;
    };
    std::vector<TEntry> Entries;
};

// iconv with a replacement for every byte it cannot take; false when the pair is unknown.
bool Convert(std::string_view in, const char* to, const char* from, std::string& out)
{
    // A descriptor holds conversion state: one cache per thread.
    thread_local TConversionCache cache;
    iconv_t cd = cache.Open(to, from);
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

void KeepCharsetModulesLoaded()
{
    static const bool kept = [] {
        static const char* const kCharsets[] = {
            "GB18030",    "GBK",        "GB2312",      "BIG5",        "BIG5-HKSCS",  "HZ-GB-2312", "ISO-2022-JP",
            "EUC-JP",     "SHIFT_JIS",  "EUC-KR",      "ISO-2022-KR", "ISO-8859-1",  "ISO-8859-2", "ISO-8859-4",
            "ISO-8859-5", "ISO-8859-7", "ISO-8859-15", "KOI8-R",      "KOI8-U",      "CP1250",     "CP1251",
            "CP1252",     "UTF-7",      "UTF-16",      "UTF-32"};
        // Never closed: an open conversion is what keeps a module loaded.
        static std::vector<iconv_t> held;
        for (const char* charset : kCharsets)
            held.push_back(iconv_open("UTF-8", charset));
        return true;
    }();
    (void)kept;
}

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
