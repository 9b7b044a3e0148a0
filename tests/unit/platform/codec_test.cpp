#include "platform/codec.h"

#include "platform/mbcs.h"

#include <gtest/gtest.h>

#include <string>

TEST(Codec, ChineseTextRoundTrips)
{
    const std::string utf8 = "你好，世界！";
    const std::string codePage = Utf8ToCodePage(utf8);
    EXPECT_EQ(codePage.substr(0, 4), "\xC4\xE3\xBA\xC3");
    EXPECT_EQ(codePage.size(), 12u); // six double-byte characters
    EXPECT_EQ(CodePageToUtf8(codePage), utf8);

    // Outside GB2312 and GBK: four bytes in the code page.
    const std::string emoji = Utf8ToCodePage("😀");
    EXPECT_EQ(emoji, "\x94\x39\xFC\x36");
    EXPECT_EQ(CharLength(emoji, 0), 4u);
    EXPECT_EQ(CodePageToUtf8(emoji), "😀");

    EXPECT_EQ(Utf8ToCodePage("plain ASCII"), "plain ASCII");
    EXPECT_EQ(CodePageToUtf8(""), "");
}

TEST(Codec, InvalidInputBecomesQuestionMarks)
{
    struct Case {
        std::string In;
        std::string Out;
    };
    const Case toUtf8[] = {
        {"a\x81\x20z", "a? z"}, // a lead byte followed by no trail byte
        {"ab\xC4", "ab?"},      // cut off at the end
        {"\xFF\xC4\xE3", "?你"},
    };
    for (const auto& c : toUtf8)
        EXPECT_EQ(CodePageToUtf8(c.In), c.Out) << testing::PrintToString(c.In);
    EXPECT_EQ(Utf8ToCodePage("a\xFF" "b"), "a?b");
    EXPECT_EQ(Utf8ToCodePage("x\xE4\xBD"), "x??"); // a cut-off UTF-8 sequence
}

TEST(Codec, CharsetToCodePage)
{
    EXPECT_EQ(CharsetToCodePage("\xE4\xBD\xA0", "UTF-8"), "\xC4\xE3");
    EXPECT_EQ(CharsetToCodePage("\xE9", "ISO-8859-1"), Utf8ToCodePage("é"));
    EXPECT_EQ(CharsetToCodePage("\xC4\xE3", "gb2312"), "\xC4\xE3");
    // Unknown or missing charsets leave the bytes alone.
    EXPECT_EQ(CharsetToCodePage("\xE9\xFF", "x-no-such-charset"), "\xE9\xFF");
    EXPECT_EQ(CharsetToCodePage("\xE9\xFF", ""), "\xE9\xFF");
    EXPECT_STREQ(CodePageCharset(), "GB18030");
}

// Conversions are kept open between calls: each call starts from the initial shift
// state, and more charsets than are kept still convert.
TEST(Codec, KeptConversionsStartAfresh)
{
    const std::string kanji = Utf8ToCodePage("亜");
    // JIS X 0208 mode is entered and never left.
    EXPECT_EQ(CharsetToCodePage("\x1B$B\x30\x21", "ISO-2022-JP"), kanji);
    EXPECT_EQ(CharsetToCodePage("\x30\x21", "ISO-2022-JP"), "0!");
    for (int round = 0; round < 2; ++round)
        for (const char* charset : {"ISO-8859-1", "ISO-8859-2", "ISO-8859-3", "ISO-8859-4", "ISO-8859-5", "ISO-8859-7",
                                    "ISO-8859-9", "ISO-8859-13", "ISO-8859-15", "CP1250", "CP1251", "CP1252", "KOI8-R",
                                    "KOI8-U", "EUC-JP", "SHIFT_JIS", "EUC-KR", "BIG5", "UTF-16LE", "ISO-2022-JP"})
            EXPECT_EQ(CharsetToCodePage(std::string(charset) == "UTF-16LE" ? std::string("A\0", 2) : "A", charset), "A")
                << charset;
}
