#include "platform/mbcs.h"

#include <gtest/gtest.h>

#include <string>

TEST(Mbcs, CharLength)
{
    struct Case {
        std::string Text;
        std::size_t Pos;
        std::size_t Length;
    };
    const Case cases[] = {
        {"A", 0, 1},
        {"\xC4\xE3", 0, 2},           // 你
        {"\xC4\x41", 0, 2},           // trail byte in the ASCII range
        {"\x94\x39\xFC\x36", 0, 4},   // a four-byte character (U+1F600)
        {"\xC4\xE3\xBA\xC3", 2, 2},
        {"\xC4", 0, 1},               // cut off after the lead byte
        {"\x94\x39\xFC", 0, 1},       // four-byte character cut off
        {"\x94\x39", 0, 1},
        {"\x80\x41", 0, 1},           // 0x80 is no lead byte
        {"\xFF\x41", 0, 1},
        {"\xC4\x7F", 0, 1},           // 0x7F is no trail byte
        {"\xC4\xFF", 0, 1},
        {"\xC4\x20", 0, 1},
        {"ab", 2, 0},                 // past the end
    };
    for (const auto& c : cases)
        EXPECT_EQ(CharLength(c.Text, c.Pos), c.Length) << testing::PrintToString(c.Text) << " at " << c.Pos;
    EXPECT_TRUE(IsLeadByte("\xC4\xE3", 0));
    EXPECT_FALSE(IsLeadByte("A\xC4", 1));
}

TEST(Mbcs, FittingLengthNeverSplitsACharacter)
{
    struct Case {
        std::string Text;
        std::size_t Max;
        std::size_t Length;
    };
    const Case cases[] = {
        {"abc", 5, 3},
        {"abc", 3, 3},
        {"abc", 2, 2},
        {"a\xC4\xE3", 2, 1},               // 你 would cross the limit
        {"a\xC4\xE3", 3, 3},
        {"a\x94\x39\xFC\x36", 4, 1},       // so would a four-byte character
        {"a\x94\x39\xFC\x36", 5, 5},
        {"ab\xC4", 3, 3},                  // a lead byte cut off by the end is a character of its own
        {"\xC4\xE3\xC4\xE3\xC4", 4, 4},
        {"", 0, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FittingLength(c.Text, c.Max), c.Length) << testing::PrintToString(c.Text) << " in " << c.Max;
}

TEST(Mbcs, CaseChangesAsciiOnly)
{
    struct Case {
        std::string Text;
        std::string Lower;
        std::string Upper;
    };
    const Case cases[] = {
        {"Hello World", "hello world", "HELLO WORLD"},
        {"X\xC4\x41Y", "x\xC4\x41y", "X\xC4\x41Y"},   // the trail byte 'A' stays
        {"x\xC4\x61y", "x\xC4\x61y", "X\xC4\x61Y"},   // the trail byte 'a' stays
        {"\x94\x39\xFC\x36Q", "\x94\x39\xFC\x36q", "\x94\x39\xFC\x36Q"},
        {"AB\xC4", "ab\xC4", "AB\xC4"},                 // stray lead byte at the end
        {"\xC0\xC9", "\xC0\xC9", "\xC0\xC9"},           // high bytes are no letters
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AnsiLowerCase(c.Text), c.Lower) << testing::PrintToString(c.Text);
        EXPECT_EQ(AnsiUpperCase(c.Text), c.Upper) << testing::PrintToString(c.Text);
    }
    EXPECT_TRUE(AnsiSameText("Quorvix", "qUORVIX"));
    EXPECT_FALSE(AnsiSameText("\xC4\x41", "\xC4\x61"));
    EXPECT_FALSE(AnsiSameText("abc", "abcd"));
    EXPECT_FALSE(AnsiSameText("abc", "abd"));
    // After an ASCII beginning the rest still compares character by character.
    EXPECT_TRUE(AnsiSameText("Re\xC4\x41X", "rE\xC4\x41x"));
    EXPECT_FALSE(AnsiSameText("Re\xC4\x41", "rE\xC4\x61"));
    EXPECT_TRUE(AnsiSameText("Ab\xC4", "aB\xC4"));
}

TEST(Mbcs, FindStartsOnCharacterBoundaries)
{
    struct Case {
        std::string Text;
        std::string Part;
        std::size_t Start;
        std::size_t Found;
    };
    const Case cases[] = {
        {"abcabc", "c", 0, 2},
        {"abcabc", "c", 3, 5},
        {"\xC4\x41" "A", "A", 0, 2},         // not inside the double-byte character
        {"\xC4\x41", "A", 0, std::string::npos},
        {"A\xC4\x41", "A", 1, std::string::npos},
        {"\xC4\xE3\xBA\xC3", "\xE3\xBA", 0, std::string::npos},
        {"\xC4\xE3\xBA\xC3", "\xBA\xC3", 0, 2},
        {"abc", "", 1, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AnsiFind(c.Text, c.Part, c.Start), c.Found) << testing::PrintToString(c.Text);
}
