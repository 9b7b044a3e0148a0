#include "app/string_table.h"

#include "platform/codec.h"

#include <gtest/gtest.h>

TEST(StringTable, NumberedTexts)
{
    EXPECT_EQ(CodePageToUtf8(LoadMessageText(1367)), "%s已经运行！");
    EXPECT_EQ(CodePageToUtf8(LoadMessageText(1371)), "无法打开文件 %s");
    EXPECT_EQ(CodePageToUtf8(LoadMessageText(1108)), "询问");
    // Escapes of the table become real line breaks.
    EXPECT_NE(LoadMessageText(1317).find("\r\n"), std::string::npos);
    EXPECT_EQ(LoadMessageText(1317).find("\\r"), std::string::npos);
    // Texts are held in the code page, not in UTF-8.
    EXPECT_EQ(LoadMessageText(1367), Utf8ToCodePage("%s已经运行！"));
    EXPECT_EQ(LoadMessageText(999), "");
    EXPECT_EQ(LoadMessageText(-1), "");
    EXPECT_EQ(LoadMessageText(99999), "");
}

TEST(StringTable, FormatText)
{
    EXPECT_EQ(FormatText("%s is running", {"Quorvix"}), "Quorvix is running");
    EXPECT_EQ(FormatText("%d new, %d killed", {"3", "1"}), "3 new, 1 killed");
    EXPECT_EQ(FormatText("%0:s %1:s %0:s", {"a", "b"}), "a b a");
    EXPECT_EQ(FormatText("%1:d before %0:s", {"x", "7"}), "7 before x");
    EXPECT_EQ(FormatText("%1:s then %s", {"a", "b", "c"}), "b then c"); // plain forms go on after an indexed one
    EXPECT_EQ(FormatText("100%% sure", {}), "100% sure");
    EXPECT_EQ(FormatText("no placeholders", {"unused"}), "no placeholders");
    EXPECT_EQ(CodePageToUtf8(FormatText(LoadMessageText(1367), {"Quorvix"})), "Quorvix已经运行！");
}
