#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// A compiled wildcard pattern of a subject or message-text rule. The literal characters
// of the pattern live apart (the rule's Condition); the program refers to them.
//
// Stored form, 64 bytes:
//   0   2  element count (at most 31)
//   2  62  31 elements of two bytes:
//          literal:  (bitwise complement of its 0-based start in the literals, length);
//                    the first byte read as signed is negative
//          wildcard: (minimum, maximum), maximum 0 meaning no upper limit
//
// Pattern language: "^" zero or one character, "?" one, "#" one or two, "*" any number,
// "+" one or more, "{m-n}" m to n (m 0–127, n 0–255, n = 0 no limit, a missing number
// counts as 0); "\" before one of \ { - } ^ ? # * + makes it literal; the rest is literal.
class TWildcardProgram {
public:
    static constexpr int kStoredSize = 64;
    static constexpr int kMaxElements = 31;
    static constexpr int kMaxLiterals = 63;

    enum class TMode { Contains, Equals, StartsWith, EndsWith };

    // False when the pattern needs more than 31 elements or 63 literal characters.
    bool Compile(std::string_view pattern, std::string& literals);
    // The pattern rebuilt, with the special characters of literals escaped.
    std::string Format(std::string_view literals) const;

    // A program that does not fit its literals (hostile file contents) matches nothing.
    bool Matches(std::string_view text, std::string_view literals, TMode mode) const;
    // Contains word: the pattern framed by blanks, against a text whose punctuation and
    // white space were turned into blanks and that is framed by blanks.
    bool MatchesWord(std::string_view wordText, std::string_view literals) const;
    // The literal elements, each of which a matching text contains; none when the
    // program does not fit its literals.
    std::vector<std::string_view> LiteralPieces(std::string_view literals) const;

    const std::array<std::uint8_t, kStoredSize>& Bytes() const { return Stored; }
    std::array<std::uint8_t, kStoredSize>& Bytes() { return Stored; }
    int ElementCount() const { return Stored[0] | (Stored[1] << 8); }
    bool operator==(const TWildcardProgram& other) const { return Stored == other.Stored; }

private:
    std::array<std::uint8_t, kStoredSize> Stored{};
};
