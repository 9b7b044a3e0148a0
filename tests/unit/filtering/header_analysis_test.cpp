/*
 * Unit tests for the header analysis functions. They cover reading Received values into hosts,
 * addresses and country codes, and cutting a joined Received value by field type. Other tests
 * cover date stripping and checking, per-field address extraction, single-mailbox reading, the
 * field name table and attachment file names. The mailbox tables give answers expected to agree
 * with the MIME library, including very long lists. The last test runs each analyzer over hostile
 * values.
 */
#include "filtering/header_analysis.h"

#include "app/utilities.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

const std::string kR1 = "from a.b.example.tw ([10.1.2.3]) by mx.example.com with SMTP; Mon, 9 Sep 2002 11:34:43 +0100";
const std::string kR2 = "from relay.example.net by a.b.example.tw; Mon, 9 Sep 2002 10:00:00 +0800";
const std::string kR3 = "from client (999.1.1.1) by relay.example.net; Mon, 9 Sep 2002 09:00:00 -0500";

TEST(HeaderAnalysisTest, ReceivedValueGivesItsHostsAddressesAndCountryCodes)
{
    // Hosts come in text order, and the bracketed literal counts as a host; only the .tw host name
    // yields a country code.
    TReceivedInfo info = AnalyseReceived(kReceivedField, kR1);
    EXPECT_THAT(info.Hosts, ElementsAre("a.b.example.tw", "10.1.2.3", "mx.example.com"));
    EXPECT_THAT(info.CountryCodes, ElementsAre("tw"));
    EXPECT_THAT(info.Addresses, IsEmpty());
    std::string stripped;
    // Stripping cuts each line at its semicolon and returns true because the removed date parses.
    EXPECT_TRUE(StripReceivedDates(kR1, stripped));
    EXPECT_EQ(stripped, "from a.b.example.tw ([10.1.2.3]) by mx.example.com with SMTP");

    info = ExtractReceived("by host (999.1.1.1) for <Joe@Example.COM.tw> 1.2.3 256.1.1.1 1.2.3.4");
    EXPECT_THAT(info.Hosts, ElementsAre("Example.COM.tw", "1.2.3.4"));
    EXPECT_THAT(info.Addresses, ElementsAre("Joe@Example.COM.tw"));
    EXPECT_THAT(info.CountryCodes, IsEmpty()); // an address's domain gives none
}

TEST(HeaderAnalysisTest, ReceivedTypesCutTheJoinedValue)
{
    std::string all = kR1 + "\r\n" + kR2 + "\r\n" + kR3;
    // The plain type leaves the value unchanged. "Only First" keeps the last line, "Except First"
    // drops it, and a lone line is its own first.
    EXPECT_EQ(NormaliseReceived(kReceivedField, all), all);
    EXPECT_EQ(NormaliseReceived(kReceivedOnlyFirstField, all), kR3);
    EXPECT_EQ(NormaliseReceived(kReceivedExceptFirstField, all), kR1 + "\r\n" + kR2);
    EXPECT_EQ(NormaliseReceived(kReceivedOnlyFirstField, kR1), kR1);
    // The type lookup ignores case; a name that is not a Received variant gives kNoField.
    EXPECT_EQ(ReceivedFieldType("RECEIVED(only first)"), kReceivedOnlyFirstField);
    EXPECT_EQ(ReceivedFieldType("From"), kNoField);
    // Only kR3 is analysed, and it yields the relay host alone.
    EXPECT_THAT(AnalyseReceived(kReceivedOnlyFirstField, all).Hosts, ElementsAre("relay.example.net"));
}

TEST(HeaderAnalysisTest, ReceivedDatesAreCheckedLineByLine)
{
    std::string stripped;
    // One date that does not parse makes the result false, yet its line is still cut at the
    // semicolon and the other line kept.
    EXPECT_FALSE(StripReceivedDates(kR1 + "\r\nfrom x by y; not a date at all", stripped));
    EXPECT_EQ(stripped, "from a.b.example.tw ([10.1.2.3]) by mx.example.com with SMTP\r\nfrom x by y");
    // A line without a semicolon has nothing to check, and empty input also returns true.
    EXPECT_TRUE(StripReceivedDates("from x by y with no semicolon", stripped));
    EXPECT_TRUE(StripReceivedDates("", stripped));
}

TEST(HeaderAnalysisTest, DatesAreLegalOnlyWhenTheyParse)
{
    EXPECT_TRUE(IsLegalDate("Mon, 9 Sep 2002 11:34:43 +0100"));
    EXPECT_TRUE(IsLegalDate("9 Sep 2002 11:34:43 EST"));
    EXPECT_FALSE(IsLegalDate("not a date"));
    EXPECT_FALSE(IsLegalDate(""));
    // The zone is honoured: one hour apart in the text, the same moment.
    EXPECT_DOUBLE_EQ(HeaderDate("Mon, 9 Sep 2002 11:34:43 +0100"), HeaderDate("Mon, 9 Sep 2002 12:34:43 +0200"));
    // The paired times show EST taken as five hours behind GMT and PDT as seven.
    EXPECT_DOUBLE_EQ(HeaderDate("9 Sep 2002 11:34:43 EST"), HeaderDate("9 Sep 2002 16:34:43 GMT"));
    EXPECT_DOUBLE_EQ(HeaderDate("9 Sep 2002 09:34:43 PDT"), HeaderDate("9 Sep 2002 16:34:43 UT"));
    // Unparseable input gives the current time, so results are compared with a moment taken just
    // before.
    TDateTime before = Now();
    EXPECT_GE(DateOrNow("garbage"), before);
    EXPECT_GE(ReceivedDate("from x by y"), before);
    // A joined value gives the date of its first line, kR1.
    EXPECT_DOUBLE_EQ(ReceivedDate(kR1 + "\r\n" + kR2), HeaderDate("Mon, 9 Sep 2002 11:34:43 +0100"));
}

TEST(HeaderAnalysisTest, AddressesByField)
{
    // To: an invalid and a valid address; only the valid one.
    EXPECT_THAT(ExtractAddresses(kToField, "nobody, \"Joe\" <joe@example.com>", true, true),
                ElementsAre("joe@example.com"));
    // Group syntax is opened, and members are listed in order with the plain addresses around
    // them.
    EXPECT_THAT(ExtractAddresses("cc", "a@x.org, Group: b@y.org, c@z.org;", true, true),
                ElementsAre("a@x.org", "b@y.org", "c@z.org"));
    // From is one mailbox, split as asked.
    EXPECT_THAT(ExtractAddresses(kFromField, "Joe <joe@example.com>", true, false), ElementsAre("joe"));
    EXPECT_THAT(ExtractAddresses(kFromField, "Joe <joe@example.com>", false, true), ElementsAre("example.com"));
    // From yields nothing for a domain without a dot.
    EXPECT_THAT(ExtractAddresses(kFromField, "Joe <joe@localhost>", true, true), IsEmpty());
    EXPECT_THAT(ExtractAddresses(kFromField, "", true, true), IsEmpty());
    // Message-Id carries domains only.
    EXPECT_THAT(ExtractAddresses(kMessageIdField, "<12345@mail.example.com>", false, true),
                ElementsAre("mail.example.com"));
    // Message-Id yields no user part even when one is asked for.
    EXPECT_THAT(ExtractAddresses(kMessageIdField, "<12345@mail.example.com>", true, false), IsEmpty());
    // Other address fields by the token scan.
    EXPECT_THAT(ExtractAddresses("Return-Path", "<bounce@lists.example.org>", true, true),
                ElementsAre("bounce@lists.example.org"));
    // Subject is not an address field, so an address in its text is ignored.
    EXPECT_THAT(ExtractAddresses("Subject", "mail me at joe@example.com", true, true), IsEmpty());
    EXPECT_EQ(MailboxAddress("\"Joe\" <joe@example.com>"), "joe@example.com");
}

// The common shapes are read without the MIME library; each answer here is the library's
// own, so that a shape read the short way gives the same address, and the near misses
// (an IDN domain it decodes, a trailing dot it drops, a name it refuses) still reach it.
TEST(HeaderAnalysisTest, MailboxAddressOfEveryShapeIsTheMimeLibrarys)
{
    // An empty expected address means the value is refused as a whole. Here that happens for a
    // bare backslash, brackets, '@' or a control byte in the display name, for consecutive or
    // leading dots, and for an empty "<>".
    const struct {
        std::string Value;
        std::string Address;
    } cases[] = {
        {"Joe@Example.COM", "Joe@Example.COM"},
        {" a+b=c_d-e@x-y.example.com ", "a+b=c_d-e@x-y.example.com"},
        {"joe@localhost", "joe@localhost"},
        {"joe@example.com (Joe Bloggs)", "joe@example.com"},
        {"joe@example.com (Joe (Bloggs))", "joe@example.com"},
        {"a@b.c (x: y; z [w] @ ,.)", "a@b.c"},
        {"(c) joe@example.com", "joe@example.com"},
        {"<joe@example.com>", "joe@example.com"},
        {"Joe Bloggs<joe@example.com>", "joe@example.com"},
        {"\"Joe, Bloggs\" <joe@example.com>", "joe@example.com"},
        {"\"joe@other.com\" <joe@example.com>", "joe@example.com"},
        {"\"Joe\\\" B\" <joe@example.com>", "joe@example.com"},
        {"Joe <x@y.com> <joe@example.com>", "x@y.com"},
        {"J. Bloggs <joe@example.com>", "joe@example.com"},
        {"\xD5\xC5\xC8\xFD <joe@example.com>", "joe@example.com"},     // 张三
        {"\xD6\xD0\xCE\xC4\\\xC3\xFB <joe@example.com>", ""},           // 中文\名: a real backslash
        {"\xA1\x40 <joe@example.com>", "joe@example.com"},             // '@' as a trail byte
        {"Joe [x] <joe@example.com>", ""},
        {"Joe @ <joe@example.com>", ""},
        {"Joe\x7F <joe@example.com>", ""},
        {"Joe\\ B <joe@example.com>", ""},
        {"Joe <joe@ex@ample.com>", "joe@ex"},
        {"Joe <\"j b\"@example.com>", "\"j b\"@example.com"},
        {"Joe <@route.com:joe@example.com>", "joe@example.com"},
        {"Joe < joe@example.com >", "joe@example.com"},
        {"Joe <joe>", "joe"},
        {"Joe <>", ""},
        {"joe@example.com.", "joe@example.com"},
        {"jo..e@example.com", ""},
        {".joe@example.com", ""},
        {"joe@[1.2.3.4]", "joe@[1.2.3.4]"},
        {"joe@xn--fiqs8s.cn", "joe@\xD6\xD0\xB9\xFA.cn"},                 // 中国
        {"joe@axn--b.cn", "joe@axn--b.cn"},
        {"group: a@b.com, c@d.com;", "a@b.com"},
        {"undisclosed-recipients:;", ""},
        {"a@b.com c@d.com", "a@b.com"},
        {"joe@example.com\r\nann@example.org", "joe@example.com"},
        {"", ""},
        {"   ", ""},
    };
    // The value is printed on failure, since the table entries are unnamed.
    for (const auto& c : cases)
        EXPECT_EQ(MailboxAddress(c.Value), c.Address) << c.Value;
}

// A long list is read from its start up to the comma after its first "<addr>" where that
// gives the library's answer for the whole list. Each answer here is the library's own for
// the whole value: a lone name before the first "<addr>" joins it, an unclosed comment far
// down the list makes the library give up on all of it, and quoting, groups, an empty
// "<>" and a name in double-byte characters keep their meaning.
TEST(HeaderAnalysisTest, MailboxAddressOfALongListIsTheMimeLibrarys)
{
    // 2000 further mailboxes, every other one folded across a line break, so both separator forms
    // occur throughout the list.
    std::string tail;
    for (int i = 0; i < 2000; ++i)
        tail += i % 2 ? ", Amelia\r\n\t<admin@example.it>" : ", Amelia <admin@example.it>";
    const struct {
        std::string Value;
        std::string Address;
    } cases[] = {
        {"Amelia" + tail, "admin@example.it"},
        {"Amelia" + tail + ", (unclosed", ""},
        {"Amelia" + tail + ", x <a@b.com> (", ""},
        {"Amelia" + tail + ", \"Sales (east)\" <s@example.com>", "admin@example.it"},
        {"Amelia" + tail + ", \"open", "admin@example.it"},
        {"Amelia" + tail + ", \xff\x80 <x@y.com>", "admin@example.it"},
        {"Amelia, Bloggs" + tail, "admin@example.it"},
        {"\"Bloggs, Joe\" <joe@example.com>" + tail, "joe@example.com"},
        {"Joe <joe@example.com> (Joe)" + tail, "joe@example.com"},
        {"joe@example.com" + tail, "joe@example.com"},
        {"group: joe@example.com" + tail + ";", "joe@example.com"},
        {"<>" + tail, "admin@example.it"},
        {"Joe <>" + tail, "admin@example.it"},
        {"\xD5\xC5\xC8\xFD <joe@example.com>" + tail, "joe@example.com"}, // 张三
        {"Joe <a@b.com <joe@example.com>>" + tail, "a@b.com"},
    };
    // Only the first 60 characters are printed, since each value runs to tens of kilobytes.
    for (const auto& c : cases)
        EXPECT_EQ(MailboxAddress(c.Value), c.Address) << c.Value.substr(0, 60);
}

TEST(HeaderAnalysisTest, FieldTable)
{
    // 38 names, with Cc first and X-Uidl last.
    ASSERT_EQ(HeaderNames().size(), 38u);
    EXPECT_EQ(HeaderNames()[0], "Cc");
    EXPECT_EQ(HeaderNames()[37], "X-Uidl");
    // Lookups ignore case.
    EXPECT_EQ(HeaderFieldType("messagetext"), kMessageTextField);
    EXPECT_EQ(HeaderFieldType("x-complain-to"), kComplainToField);
    EXPECT_TRUE(CarriesAddresses("delivered-to"));
    EXPECT_FALSE(CarriesAddresses("Message-Id"));
    // Message-Id carries domains but not addresses; an unknown name carries neither.
    EXPECT_TRUE(CarriesDomains("Message-Id"));
    EXPECT_FALSE(CarriesDomains("X-Mailer"));
    EXPECT_FALSE(CarriesDomains("X-Unknown"));
}

TEST(HeaderAnalysisTest, AttachmentFileNames)
{
    struct TCase {
        std::string Value;
        std::string Name;
    };
    // Only the filename parameter is read, under any case and around blanks. Directory parts are
    // dropped with either slash, and a name ending in a slash or left empty gives nothing.
    const TCase cases[] = {
        {"attachment; filename=\"report.pdf\"", "report.pdf"},
        {"application/octet-stream; name=x; FileName= 'a b.zip' ; size=3", "a b.zip"},
        {"attachment; filename=\"C:\\Temp\\evil.exe\"", "evil.exe"},
        {"attachment; filename=../../etc/passwd", "passwd"},
        {"attachment; filename=\"dir/\"", ""},
        {"attachment; name=\"x.txt\"", ""},
        {"attachment; filename=", ""},
        // A double-byte character whose second byte is "\" does not cut the name.
        {"attachment; filename=\"\xB1\x5C.txt\"", "\xB1\x5C.txt"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(AttachmentFileName(c.Value), c.Name) << c.Value;
}

TEST(HeaderAnalysisTest, HostileValuesGiveEmptyResults)
{
    // Very long, unbalanced, binary or embedded-NUL values; the loop only requires every analyzer
    // to return.
    const std::string values[] = {
        std::string(100000, '<'),
        std::string(5000, '@') + ".",
        std::string("a@\0.b", 5),
        "\xFF\xFE\x81",
        std::string(70000, 'x') + "@" + std::string(70000, 'y') + ".tw",
        "((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((",
        ";;;;;;;;;",
        "\"unterminated <a@b.c",
    };
    for (const std::string& v : values) {
        std::string stripped;
        StripReceivedDates(v, stripped);
        AnalyseReceived(kReceivedExceptFirstField, v);
        ExtractAddresses(kToField, v, true, true);
        ExtractAddresses(kFromField, v, false, true);
        ExtractAddresses(kReceivedField, v, true, false);
        AttachmentFileName(v);
        ReceivedDate(v);
        IsLegalDate(v);
    }
    // One result is checked: 100000 '<' characters give no addresses.
    EXPECT_THAT(ExtractAddresses(kToField, std::string(100000, '<'), true, true), IsEmpty());
}

} // namespace
