/*
 * Converts strings to and from fixed n-byte fields, either plain or scrambled with the program's
 * key. Writing builds a zero-filled field with the text cut to fit. Reading forces the last byte
 * to zero and takes the text up to the first zero byte.
 */
#include "storage/fixed_text.h"

#include "app/scrambler.h"
#include "platform/mbcs.h"

#include <vector>

namespace {

std::vector<char> FieldOf(const std::string& text, int n)
{
    std::vector<char> buffer(static_cast<std::size_t>(n), '\0');
    // At most n - 1 bytes are copied, so the last byte stays zero; with n = 16, a 20-byte text
    // keeps at most 15 bytes.
    std::size_t length = FittingLength(text.c_str(), static_cast<std::size_t>(n - 1));
    std::copy(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(length), buffer.begin());
    return buffer;
}

} // namespace

std::string ReadPlainText(TFileStream& stream, int n)
{
    std::vector<char> buffer(static_cast<std::size_t>(n), '\0');
    stream.ReadBytes(buffer.data(), buffer.size());
    // A field holding no zero byte still ends in one here, so the string never runs past the
    // buffer.
    buffer.back() = '\0';
    return std::string(buffer.data());
}

void WritePlainText(TFileStream& stream, const std::string& text, int n)
{
    std::vector<char> buffer = FieldOf(text, n);
    stream.WriteBytes(buffer.data(), buffer.size());
}

std::string ReadScrambledText(TFileStream& stream, int n)
{
    std::vector<char> buffer(static_cast<std::size_t>(n), '\0');
    stream.ReadBytes(buffer.data(), buffer.size());
    buffer.back() = '\0';
    UnscrambleText(buffer.data(), ScrambleKey(), -1);
    return std::string(buffer.data());
}

void WriteScrambledText(TFileStream& stream, const std::string& text, int n)
{
    std::vector<char> buffer = FieldOf(text, n);
    ScrambleText(buffer.data(), ScrambleKey(), -1);
    stream.WriteBytes(buffer.data(), buffer.size());
}
