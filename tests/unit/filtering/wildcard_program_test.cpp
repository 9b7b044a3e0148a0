/*
 * Tests TWildcardProgram, which compiles a wildcard pattern into a fixed byte form plus a string
 * of literal text, and then matches text against the two together. Elements holds literals as a
 * complemented start offset and a length, and wildcards as a minimum and a maximum, with a maximum
 * of 0 meaning unbounded. The tests cover the limits on elements and literal bytes, rebuilding a
 * pattern with Format, the match modes, whole-word matching, and byte forms that do not hold
 * together.
 */
#include "filtering/wildcard_program.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using TMode = TWildcardProgram::TMode;

// One element's two bytes. First is signed because literal elements store the complement of their
// start, which is negative.
struct TElementBytes {
    std::int8_t First;
    std::uint8_t Second;
};

std::vector<TElementBytes> Elements(const TWildcardProgram& p)
{
    std::vector<TElementBytes> out;
    for (int i = 0; i < p.ElementCount(); ++i)
        out.push_back({static_cast<std::int8_t>(p.Bytes()[2 + 2 * i]), p.Bytes()[3 + 2 * i]});
    return out;
}

bool Match(const std::string& pattern, const std::string& text, TMode mode)
{
    TWildcardProgram p;
    std::string literals;
    // A failed compile is reported but matching still runs, so the case also shows the wrong match
    // result.
    EXPECT_TRUE(p.Compile(pattern, literals)) << pattern;
    return p.Matches(text, literals, mode);
}

// The text as the contains-word test prepares it.
bool MatchWord(const std::string& pattern, const std::string& words)
{
    TWildcardProgram p;
    std::string literals;
    EXPECT_TRUE(p.Compile(pattern, literals)) << pattern;
    return p.MatchesWord(words, literals);
}

TEST(WildcardProgramTest, CompilesIntoLiteralAndWildcardElements)
{
    TWildcardProgram p;
    std::string literals;
    // The escaped star stays literal text, so "c\*d" becomes one literal starting at offset 2 with
    // length 3.
    ASSERT_TRUE(p.Compile("ab*c\\*d^?#+{3}{-2}{2-5}", literals));
    EXPECT_EQ(literals, "abc*d");
    std::vector<TElementBytes> e = Elements(p);
    ASSERT_EQ(e.size(), 10u);
    EXPECT_EQ(e[0].First, ~0); // "ab": complement of start 0, length 2
    EXPECT_EQ(e[0].Second, 2);
    EXPECT_EQ(e[1].First, 0);  // "*"
    EXPECT_EQ(e[1].Second, 0);
    EXPECT_EQ(e[2].First, ~2); // "c*d" starts at 2
    EXPECT_EQ(e[2].Second, 3);
    // Minimum and maximum for ^ ? # + {3} {-2} {2-5}. A maximum of 0 means no upper limit, so + is
    // {1,0} and {3} is {3,0}.
    const std::pair<int, int> wildcards[] = {{0, 1}, {1, 1}, {1, 2}, {1, 0}, {3, 0}, {0, 2}, {2, 5}};
    for (std::size_t i = 0; i < 7; ++i) {
        EXPECT_EQ(e[3 + i].First, wildcards[i].first) << i;
        EXPECT_EQ(e[3 + i].Second, wildcards[i].second) << i;
    }
    // Stored form: the count in the first two bytes, 31 elements, zero after the last.
    EXPECT_EQ(p.Bytes()[0], 10);
    EXPECT_EQ(p.Bytes()[1], 0);
    EXPECT_EQ(p.Bytes()[2 + 2 * 10], 0);
}

TEST(WildcardProgramTest, BraceGroupsThatAreNotWildcardsStayLiteral)
{
    // Empty or half groups, a maximum below its minimum, numbers that are not digits, and 128 or
    // 256, just past what the signed first byte and the unsigned second byte hold: each stays
    // text.
    const char* literalGroups[] = {"{}", "{-}", "{5-2}", "{128}", "{1-256}", "{3", "{a}", "{1-2-3}"};
    for (const char* group : literalGroups) {
        TWildcardProgram p;
        std::string literals;
        ASSERT_TRUE(p.Compile(std::string("x") + group, literals)) << group;
        EXPECT_EQ(literals, std::string("x") + group) << group;
        EXPECT_EQ(p.ElementCount(), 1) << group;
    }
}

TEST(WildcardProgramTest, LimitsOfElementsAndLiterals)
{
    TWildcardProgram p;
    std::string literals;
    // 31 elements compile, 32 do not: "a*" sixteen times is 32 elements.
    std::string pattern;
    // Fifteen "a*" pairs plus a final "a" make 31 elements; adding another "a*" makes 32.
    for (int i = 0; i < 15; ++i)
        pattern += "a*";
    EXPECT_TRUE(p.Compile(pattern + "a", literals));
    EXPECT_FALSE(p.Compile(pattern + "a*", literals));
    // A failed compile leaves the literals empty.
    EXPECT_TRUE(literals.empty());
    EXPECT_TRUE(p.Compile(std::string(63, 'x'), literals));
    EXPECT_FALSE(p.Compile(std::string(64, 'x'), literals));
    // The literals total 60 + 5 = 64 bytes, one over the limit of 63, even though they are split
    // by a star.
    EXPECT_FALSE(p.Compile(std::string(60, 'x') + "*" + "abcd", literals));
}

TEST(WildcardProgramTest, FormatRebuildsThePattern)
{
    const std::pair<const char*, const char*> cases[] = {
        {"a?c", "a?c"},
        {"x*y+z^#", "x*y+z^#"},
        {"\\*\\{1\\}\\\\", "\\*\\{1\\}\\\\"}, // escaped specials stay escaped
        {"a{3}b{-2}c{2-5}{1-0}{0-0}", "a{3-0}b{0-2}c{2-5}+*"},
        {"\xD6\xD0\xCE\xC4*", "\xD6\xD0\xCE\xC4*"},
    };
    for (const auto& [pattern, rebuilt] : cases) {
        TWildcardProgram p;
        std::string literals;
        ASSERT_TRUE(p.Compile(pattern, literals)) << pattern;
        EXPECT_EQ(p.Format(literals), rebuilt) << pattern;
    }
}

TEST(WildcardProgramTest, MatchesByMode)
{
    struct TCase {
        const char* Pattern;
        const char* Text;
        TMode Mode;
        bool Expected;
    };
    // Contains needs a match anywhere, StartsWith a match at the start, EndsWith one reaching the
    // end, and Equals one covering the whole text.
    const TCase cases[] = {
        {"a?c", "aaxc", TMode::Contains, true}, // through the retry at the second a
        {"a?c", "aaaaxc", TMode::Contains, true},
        {"a?c", "abbc", TMode::Contains, false},
        {"a*bc", "a bc xbc", TMode::EndsWith, true},
        {"a*bc", "a bc xbcd", TMode::EndsWith, false},
        {"abc", "abc", TMode::Equals, true},
        {"abc", "abcd", TMode::Equals, false},
        {"a?", "ab", TMode::Equals, true},
        {"a?", "abc", TMode::Equals, false},
        {"a*", "abc", TMode::Equals, true},
        {"?b", "xb", TMode::StartsWith, true},
        {"?b", "xxb", TMode::StartsWith, false},
        {"b", "abc", TMode::StartsWith, false},
        {"a{2-3}d", "axxd", TMode::Contains, true},
        {"a{2-3}d", "axxxxd", TMode::Contains, false},
        {"a{2}d", "axxxxxxd", TMode::Contains, true},
        {"a+d", "ad", TMode::Contains, false},
        {"a^d", "ad", TMode::Contains, true},
        {"a#d", "axxd", TMode::Contains, true},
        {"a#d", "axxxd", TMode::Contains, false},
        {"abc?", "abcxabcy", TMode::EndsWith, true},
        {"??", "xyz", TMode::EndsWith, true},
        // A leading wildcard does not tie a contains search to the start of the text.
        {"?b", "xxb", TMode::Contains, true},
        {"^abc", "xxxabc", TMode::Contains, true},
        {"{2-3}end", "the end", TMode::Contains, true},
        {"{2-3}end", "end", TMode::Contains, false},
        // Positions never fall inside a double-byte character: "\xB0\x61" is one character.
        {"a", "\xB0\x61", TMode::Contains, false},
        {"?a", "x\xB0\x61", TMode::Contains, false},
        {"a", "\xB0\x61", TMode::EndsWith, false},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(Match(c.Pattern, c.Text, c.Mode), c.Expected) << c.Pattern << " / " << c.Text;
}

TEST(WildcardProgramTest, ContainsWordNeedsWholeWords)
{
    // Texts as prepared: punctuation and blanks turned into blanks, framed by blanks.
    EXPECT_TRUE(MatchWord("abc", " say abc now "));
    EXPECT_FALSE(MatchWord("abc", " say xabc now "));
    EXPECT_FALSE(MatchWord("abc", " say abcx now "));
    EXPECT_TRUE(MatchWord("a?c", " say axc now "));
    EXPECT_TRUE(MatchWord("*abc", " say xxabc now "));
    EXPECT_FALSE(MatchWord("*abc", " say abcd now "));
    EXPECT_TRUE(MatchWord("abc*", " abcdef "));
    EXPECT_TRUE(MatchWord("?", " x "));
}

TEST(WildcardProgramTest, HostileProgramsMatchNothing)
{
    TWildcardProgram p;
    std::string literals = "abc";
    // 40 is more than the 31 elements the stored form can hold, so nothing can match.
    p.Bytes()[0] = 40; // more elements than the stored form holds
    EXPECT_FALSE(p.Matches("abc", literals, TMode::Contains));
    p.Bytes().fill(0);
    p.Bytes()[0] = 1;
    // The complement of 10 is a start offset of 10, beyond the three literal bytes. Whatever text
    // is given, nothing matches.
    p.Bytes()[2] = static_cast<std::uint8_t>(~10); // a literal starting past the literals
    p.Bytes()[3] = 5;
    EXPECT_FALSE(p.Matches("abcabcabcabcabc", literals, TMode::Contains));
    EXPECT_FALSE(p.MatchesWord(" abc ", literals));
    // With an element that does not fit the literals, Format gives back the literal text as it
    // stands.
    EXPECT_EQ(p.Format(literals), "abc");
}

TEST(WildcardProgramTest, RetriesStayBoundedOnHostileTexts)
{
    // Every literal is followed by a bounded wildcard, so each one retries; without the
    // memory of failed positions this would take ages.
    std::string pattern;
    for (int i = 0; i < 6; ++i)
        pattern += "a{0-100}";
    pattern += "b";
    // 1000 a's and no b: every path fails, and the result must still come quickly.
    EXPECT_FALSE(Match(pattern, std::string(1000, 'a'), TMode::Contains));
    EXPECT_TRUE(Match(pattern, std::string(1000, 'a') + "b", TMode::Contains));
}

} // namespace
