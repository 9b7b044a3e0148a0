#pragma once
#include <cstddef>
#include <string>
#include <string_view>

// Multi-byte awareness for text in the code page (GB18030: characters of 1, 2 or 4 bytes).
// Every routine that must not split a character goes through here.

// Length in bytes of the character that starts at text[pos]; 1 for ASCII, for stray
// bytes and for a lead byte whose character is cut off by the end of the text.
std::size_t CharLength(std::string_view text, std::size_t pos);

// The length of the longest beginning of text of at most max bytes that does not
// split a character (texts are cut to fields with it).
std::size_t FittingLength(std::string_view text, std::size_t max);

// True when text[pos] is the lead byte of a character of two or more bytes.
bool IsLeadByte(std::string_view text, std::size_t pos);

// ASCII letters lowered; the bytes of multi-byte characters are kept as they are.
std::string AnsiLowerCase(std::string_view text);
std::string AnsiUpperCase(std::string_view text);

// Equality without regard to ASCII case.
bool AnsiSameText(std::string_view a, std::string_view b);

// 0-based offset of the first occurrence of part in text at or after start that begins
// on a character boundary; npos when there is none.
std::size_t AnsiFind(std::string_view text, std::string_view part, std::size_t start = 0);
