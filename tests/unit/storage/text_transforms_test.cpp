// The text compressor, the HTML formatter and the HTML-format markers.
#include "storage/html_format_mail.h"
#include "storage/html_formatter.h"
#include "storage/text_compressor.h"

#include "app/global_names.h"
#include "app/shipped_resource.h"
#include "platform/codec.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

// Code-page (GB18030) characters.
const std::string kZhong = "\xD6\xD0"; // 中
const std::string kWen = "\xCE\xC4";   // 文
const std::string kNi = "\xC4\x41";    // a character whose trail byte is in the ASCII range

struct TCase {
    std::string In;
    std::string Out;
};

} // namespace

TEST(TextCompressor, Plain)
{
    const TCase cases[] = {
        {"", ""},
        {"  Hello,   world!  ", "Hello world"},
        {",;:!", ""},
        {"a\t\r\nb", "a b"},
        {kZhong + "  " + kWen, kZhong + kWen},             // blanks only: the blank goes
        {kZhong + ", " + kWen, kZhong + " " + kWen},       // punctuation: one blank stays
        {kZhong + " ," + kWen, kZhong + " " + kWen},
        {kNi + " " + kZhong, kNi + kZhong},                // trail byte 'A' is still a trail byte
        {"ab " + kZhong, "ab " + kZhong},                  // only between two double-byte characters
        {kZhong + " ab", kZhong + " ab"},
        {kZhong + " " + kWen + " " + kZhong, kZhong + kWen + kZhong},
        {"\xC4 " + kZhong, "\xC4 " + kZhong},              // a stray lead byte is no character
        {"x\xA9y", "x\xA9y"},                              // bytes above 127 are never separators
    };
    for (const TCase& c : cases)
        EXPECT_EQ(TTextCompressor::CompressPlain(c.In), c.Out) << c.In;
}

TEST(TextCompressor, Html)
{
    const TCase cases[] = {
        {"fr<b></b>ee", "free"},        // a tag neither breaks nor joins a word
        {"a&nbsp;b", "a b"},            // named entities are one blank
        {"&lt;", ""},
        {"&#65;x", "Ax"},
        {"&#x41;&#X42;", "AB"},
        {"a&#0;b", "a b"},
        {"a&#;b", "a b"},
        {"a &#44; b", "a b"},           // decoded punctuation is a separator
        {"&#20013;&#25991;", kZhong + kWen}, // numeric references are Unicode code points
        {"a<b", "a"},                   // an unfinished tag is dropped
        {"a&#66", "aB"},                // an entity cut off by the end still counts
        {"x &#60;b&#62; y", "x b y"},   // decoded "<" is text, not markup (and punctuation)
        {"<p>" + kZhong + "</p> <p>" + kWen + "</p>", kZhong + kWen},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(TTextCompressor::CompressHtml(c.In), c.Out) << c.In;

    EXPECT_EQ(TTextCompressor::CompressText("a <b>b</b>", "Text/HTML; charset=gb2312"), "a b");
    EXPECT_EQ(TTextCompressor::CompressText("a <b>b</b>", "text/plain"), "a b b b");
    EXPECT_TRUE(TTextCompressor::CanCompress("application/octet-stream"));
}

TEST(TextCompressor, OutputIsNeverLongerThanInput)
{
    // Random texts from the bytes that drive every state and rule.
    const std::string alphabet = std::string("<>&#;xX0129 ,.\t\r\nab") + kZhong + kNi + "\x80\xFF\x94\x39";
    std::mt19937 random(20240611);
    for (int n = 0; n < 3000; ++n) {
        std::string text;
        std::size_t length = random() % 40;
        for (std::size_t i = 0; i < length; ++i)
            text += alphabet[random() % alphabet.size()];
        EXPECT_LE(TTextCompressor::CompressPlain(text).size(), text.size()) << text;
        EXPECT_LE(TTextCompressor::CompressHtml(text).size(), text.size()) << text;
    }
    std::string longEntity = "&#" + std::string(300, '9') + ";";
    EXPECT_LE(TTextCompressor::CompressHtml(longEntity).size(), longEntity.size());
}

TEST(HtmlFormatter, HtmlToText)
{
    const TCase cases[] = {
        {"", ""},
        {"x<p>y", "x\r\n\r\ny"},
        {"x</p>y", "x\r\n\r\ny"},
        {"<p>x", "x"},                         // no leading break
        {"a <b>b</b> c", "a b c"},
        {"a<td>b", "a b"},
        {"a</td>b", "a b"},
        {"a<br>b<BR/>c", "a\r\nb\r\nc"},
        {"a<br><br><p>b", "a\r\n\r\n\r\n\r\nb"}, // opening block tags write their breaks at once
        {"a</p></div>b", "a\r\nb"},              // closing ones leave only the last as pending
        {"  a \r\n\t b  ", "a b"},
        {"a<span>b</span>c", "abc"},
        {"a<p class=\"x\">b", "a\r\n\r\nb"},
        {"a<p\nclass=x>b", "a\r\n\r\nb"},
        {"&lt;b&gt;", "<b>"},                  // entities are text, never markup
        {"a&LT;b", "a b"},                     // names are case-sensitive
        {"&quot;&amp;&#65;", "\"&A"},
        {"a&#20013;", "a" + kZhong},
        {"&copy;x&#233;", Utf8ToCodePage("©xé")},  // Latin-1 characters, not stray lead bytes
        {"x<body><p>y", "x\r\n\r\ny"},         // the body break is not doubled
        {"<TITLE>t</TITLE>a<Style>p{x:1}</STYLE>b<script>if(a<b)x</script>c", "abc"},
        {"a <title>t</title>b", "a b"},
        {"<pre>a  <b>x</b>\n y</pre>z", "a  <b>x</b>\n y\r\n\r\nz"},
        {"x<pre>&lt;&#65;</PRE >y", "x\r\n\r\n<A\r\n\r\ny"},
        {"a&lt", "a<"},                        // an entity cut off by the end still counts
        {"a<td", "a"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(THtmlFormatter::HtmlToText(c.In), c.Out) << c.In;
}

TEST(HtmlFormatter, OnlyHtmlIsFormatted)
{
    EXPECT_TRUE(THtmlFormatter::CanFormat("TEXT/HTML"));
    EXPECT_FALSE(THtmlFormatter::CanFormat("text/plain"));
    EXPECT_EQ(THtmlFormatter::FormatText("a <p> b", "text/plain"), "a <p> b");
    EXPECT_EQ(THtmlFormatter::FormatText("a <p> b", "text/html"), "a\r\n\r\nb");
}

TEST(HtmlFormatMail, MarkersFromTheDataFolder)
{
    TTempHome home;
    EXPECT_FALSE(THtmlFormatMail().IsHtmlFormatted("<html><body>x</body></html>")) << "no file, no markers";

    WriteFileBytes(DataFilePath(kHtmlFormatFileName), "<HTML\r\n\r\n<Body\n");
    THtmlFormatMail markers;
    EXPECT_TRUE(markers.IsHtmlFormatted("x <html>"));
    EXPECT_TRUE(markers.IsHtmlFormatted("<BODY bgcolor=white>"));
    EXPECT_FALSE(markers.IsHtmlFormatted("plain text")) << "an empty marker never matches";

    // The shipped list recognises an ordinary HTML mail.
    WriteFileBytes(DataFilePath(kHtmlFormatFileName), std::string(ShippedResource(kHtmlFormatFileName)));
    THtmlFormatMail shipped;
    EXPECT_TRUE(shipped.IsHtmlFormatted("<!DOCTYPE HTML PUBLIC><HTML><HEAD></HEAD><BODY>hi</BODY></HTML>"));
    EXPECT_FALSE(shipped.IsHtmlFormatted("Hello,\r\nsee you at 5 <tomorrow>.\r\n"));
}
