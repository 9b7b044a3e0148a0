/*
 * Unit tests for the general filter rule record. Each match check runs on the rule as written to a
 * temporary file and read back, so every check also exercises Write and Read. Rule builds a record
 * and Message builds a message from a header text plus optional text parts. MatchOf joins them
 * with a context built on the fixed look-in mask and returns Match's action code or kNoMatch. The
 * tests cover the 140-byte stored layout, each condition and rule type, the suspicious tests, the
 * three description forms, similarity and the dialog lists. The last test runs a set of rules over
 * a corpus of messages.
 */
#include "filtering/general_filter_record.h"

#include "app/utilities.h"
#include "filtering/filter_lists.h"
#include "filtering/filter_message_context.h"
#include "platform/codec.h"
#include "storage/message_record.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// Look-in mask given to every context built by MatchOf and to sender rules that should search the
// default fields; a later test shows a To address lies outside it, while kLookInTo reaches it.
constexpr std::int32_t kDefaultLookIn = 164;

// The rule as the filters file gives it back: through its stored form.
TGeneralFilterRecord Stored(const TGeneralFilterRecord& rule, std::string* bytes = nullptr)
{
    // The file lives under a TTempHome local to this call, so every call writes and reads a fresh
    // file.
    TTempHome home;
    std::string path = home("rule.bin");
    TFileStream out;
    out.Open(path, TFileStream::TMode::CreateTruncate);
    rule.Write(out);
    out.Close();
    // The bytes are read after Close, so they hold exactly what Write produced; the layout tests
    // index straight into them.
    if (bytes)
        *bytes = ReadFileBytes(path);
    TFileStream in;
    in.Open(path, TFileStream::TMode::Read);
    TGeneralFilterRecord back;
    back.Read(in);
    // A failed read marks the test failed but does not stop it, so the partly read record still
    // reaches the caller's own checks.
    EXPECT_TRUE(in.Good());
    return back;
}

// The action defaults to kKillAction, so Match returns that code on a hit unless another action is
// given; second condition, flags and attributes keep their default values.
TGeneralFilterRecord Rule(std::uint8_t type, std::uint8_t condition, const std::string& operand,
                          std::uint8_t action = kKillAction)
{
    TGeneralFilterRecord r;
    r.FilterType = type;
    r.ConditionType = condition;
    r.Condition = operand;
    r.ActionType = action;
    return r;
}

// Each entry of parts becomes one text part, in order; header-only messages pass none.
TMessageRecord Message(const std::string& header, const std::vector<std::string>& parts = {})
{
    TMessageRecord m;
    m.SetHeaderText(header);
    for (const std::string& text : parts) {
        TTextPartInfo part;
        part.Text = text;
        m.AddTextPart(part);
    }
    return m;
}

// Matches the stored form rather than rule itself and discards the reason text. The default
// account is the address that later tests put in To or Cc when the recipient check should pass.
std::uint8_t MatchOf(const TGeneralFilterRecord& rule, const TMessageRecord& message,
                     const std::string& account = "me@example.com")
{
    TFilterMessageContext context(message, kDefaultLookIn);
    std::string reason;
    return Stored(rule).Match(message, account, context, reason);
}

// True for any returned action code, whatever the action.
bool Matches(const TGeneralFilterRecord& rule, const TMessageRecord& message,
             const std::string& account = "me@example.com")
{
    return MatchOf(rule, message, account) != kNoMatch;
}

// Descriptions and names come back in the code page, so expected texts are compared after
// conversion to UTF-8.
std::string Utf8(const std::string& codePage)
{
    return CodePageToUtf8(codePage);
}

TEST(GeneralFilterRecordTest, StoredFormLaysOutEveryField)
{
    TGeneralFilterRecord r = Rule(kSenderFilter, kContains, "UserX");
    // Two attribute bits at once; the stored byte at offset 1 must hold them both, and the
    // read-back Attributes must equal the original.
    r.Attributes = kKillAnywayAttribute | kSystemFilterAttribute;
    r.ConditionType2 = kEquals;
    r.Condition2 = "Y.com";
    // 0x2A4 needs two bytes, so its four-byte little-endian form at offset 133 is A4 02 00 00.
    r.ConditionExtInfo = 0x2A4;
    r.ActionType = kComplainAndKillAction;
    r.ActionExtInfo = 0x1C;
    std::string b;
    TGeneralFilterRecord back = Stored(r, &b);
    // Layout traced by the checks below. Byte 2 is the first condition, 3 to 66 the first 64-byte
    // operand block, 67 the second condition and 68 to 131 the second block. Byte 132 is zero, 133
    // to 136 ConditionExtInfo, 137 the action and 138 to 139 ActionExtInfo: 140 bytes in all.
    ASSERT_EQ(b.size(), 140u);
    EXPECT_EQ(b[0], 0);
    EXPECT_EQ(b[1], 0x09);
    EXPECT_EQ(b[2], kContains);
    EXPECT_EQ(b.substr(3, 6), std::string("userx\0", 6)); // lower-cased, zero-padded
    EXPECT_EQ(b[67], kEquals);
    EXPECT_EQ(b.substr(68, 6), std::string("y.com\0", 6));
    EXPECT_EQ(b[132], 0);
    EXPECT_EQ(b.substr(133, 4), std::string("\xA4\x02\0\0", 4));
    EXPECT_EQ(b[137], kComplainAndKillAction);
    EXPECT_EQ(b.substr(138, 2), std::string("\x1C\0", 2));
    // Operands are lower-cased on write, so "UserX" and "Y.com" come back as "userx" and "y.com".
    EXPECT_EQ(back.Condition, "userx");
    EXPECT_EQ(back.Condition2, "y.com");
    EXPECT_EQ(back.ConditionExtInfo, 0x2A4);
    EXPECT_EQ(back.Attributes, r.Attributes);
    EXPECT_EQ(back.ActionExtInfo, 0x1C);
}

TEST(GeneralFilterRecordTest, StoredOperandsByType)
{
    // A 63-byte operand comes back whole; byte 63 of the block is zero; longer text is cut.
    TGeneralFilterRecord text = Rule(kSubjectFilter, kContains, std::string(63, 'q'));
    std::string b;
    EXPECT_EQ(Stored(text, &b).Condition, std::string(63, 'q'));
    // Offset 3 + 63 = 66 is the last byte of the first block and stays zero, so at most 63 operand
    // bytes fit.
    EXPECT_EQ(b[3 + 63], 0);
    // A 70-byte operand is cut to 63 on write rather than refused.
    text.Condition = std::string(70, 'q');
    EXPECT_EQ(Stored(text).Condition, std::string(63, 'q'));

    // A case-sensitive operand and a header rule's field name keep their case.
    TGeneralFilterRecord header = Rule(kHeaderFilter, kContains, "Value");
    header.Condition2 = "X-Spam-Flag";
    // Without kCaseSensitiveFlag the header value is lower-cased, but the field name in Condition2
    // keeps its case either way.
    EXPECT_EQ(Stored(header).Condition, "value");
    EXPECT_EQ(Stored(header).Condition2, "X-Spam-Flag");
    header.Flags = kCaseSensitiveFlag;
    EXPECT_EQ(Stored(header).Condition, "Value");

    // With a wildcard the second block is the compiled program.
    TGeneralFilterRecord wildcard = Rule(kSubjectFilter, kContains, "");
    ASSERT_TRUE(wildcard.CompileWildcard("Free*Offer"));
    wildcard.Flags = kContainsWildcardFlag;
    // After the round trip, Condition holds the pattern's literal characters, lower-cased and
    // without the star. The second block holds the first 64 bytes of the compiled program.
    TGeneralFilterRecord back = Stored(wildcard, &b);
    EXPECT_EQ(b.substr(68, 64), std::string(reinterpret_cast<const char*>(wildcard.WildcardProgram.Bytes().data()), 64));
    EXPECT_EQ(back.Condition, "freeoffer");
    EXPECT_EQ(back.FormatWildcard(), "free*offer");
    // From the read-back program alone, FormatWildcard rebuilds the lower-cased pattern, and the
    // record still counts as similar to the original.
    EXPECT_TRUE(back.IsSimilarTo(wildcard));

    TGeneralFilterRecord priority = Rule(kPriorityFilter, kBetween, "");
    priority.PriorityFrom = 1;
    priority.PriorityTo = 3;
    Stored(priority, &b);
    // Priority bounds take one byte each at the start of the first block.
    EXPECT_EQ(b.substr(3, 3), std::string("\x01\x03\0", 3));
    EXPECT_EQ(b.substr(68, 3), std::string("\x02\x02\0", 3)); // the second set keeps its defaults

    TGeneralFilterRecord size = Rule(kSizeFilter, kBetween, "");
    size.SizeFrom = 1000;
    size.SizeTo = 0x01020304;
    back = Stored(size, &b);
    // Size bounds are four-byte little-endian values: 1000 is E8 03 00 00 and 0x01020304 is 04 03
    // 02 01.
    EXPECT_EQ(b.substr(3, 8), std::string("\xE8\x03\0\0\x04\x03\x02\x01", 8));
    EXPECT_EQ(back.SizeTo, 0x01020304);

    TGeneralFilterRecord date = Rule(kDateFilter, kLess, "");
    ASSERT_TRUE(TryEncodeDate(2004, 3, 26, date.DateFrom));
    back = Stored(date, &b);
    EXPECT_EQ(back.DateFrom, date.DateFrom);
    // For a date rule, only the first 16 bytes of the first block are used; offsets 19 to 66 stay
    // zero-filled.
    EXPECT_EQ(b.substr(3 + 16, 48), std::string(48, '\0'));
}

TEST(GeneralFilterRecordTest, PlainConditionsOnTheSubject)
{
    struct TCase {
        std::uint8_t Condition;
        std::string Operand;
        std::string Subject;
        bool Expected;
    };
    // Each case uses a fresh subject rule on a message whose only header is that Subject. An empty
    // Contains operand never matches. kStartsWithNumber needs the digits to stand alone: "123abc"
    // fails. kMostlyDigits passes 10 digits of 11 bytes but not 9 of 11.
    const TCase cases[] = {
        {kEndsWith, "abc", "abcabc", true},
        {kNotEndsWith, "abc", "abcabc", false},
        {kContains, "viagra", "Buy VIAGRA now", true},
        {kContains, "", "anything", false},
        {kNotContains, "viagra", "hello", true},
        {kContainsWord, "cheap", "Buy cheap, now!", true},
        {kContainsWord, "cheap", "cheaper prices", false},
        {kEquals, "hello", "Hello", true},
        {kNotEquals, "hello", "Hello!", true},
        {kStartsWith, "re:", "Re: lunch", true},
        {kStartsWith, "lunch", "Re: lunch", false},
        {kNotStartsWith, "re:", "Fwd: lunch", true},
        {kStartsWithNumber, "", "123 offers", true},
        {kStartsWithNumber, "", "123", true},
        {kStartsWithNumber, "", "123abc", false},
        {kStartsWithNumber, "", "offer 123", false},
        {kIsEmpty, "", "", true},
        {kIsNotEmpty, "", "", false},
        {kMostlyDigits, "", "1234567890a", true},  // 10 of 11
        {kMostlyDigits, "", "123456789ab", false}, // 9 of 11
        // A four-byte GB18030 character (U+1F600, 94 39 FC 36) holds digit-valued bytes
        // but no digit: 18 digits of 22 bytes, not 20.
        {kMostlyDigits, "", "123456789012345678\x94\x39\xFC\x36", false},
        {kMostlyDigits, "", "123456789012345678901234567890123456\x94\x39\xFC\x36", true}, // 36 of 40
        {kIsDigits, "", "123-456", true},
        {kIsDigits, "", "12 34", false},
        {kIsDigits, "", "--", false},
        {kIsUpperCase, "", "FREE MONEY", false}, // a blank is neither
        {kIsUpperCase, "", "FREE!!!", true},
        {kIsUpperCase, "", "Free!!!", false},
        // The second byte of a double-byte character is never a match of its own.
        {kContains, "a", "\xB0\x61", false},
        {kEndsWith, "a", "x\xB0\x61", false},
    };
    // The failure text names the condition code, operand and subject, since the table entries are
    // unnamed.
    for (const TCase& c : cases)
        EXPECT_EQ(Matches(Rule(kSubjectFilter, c.Condition, c.Operand), Message("Subject: " + c.Subject + "\r\n")),
                  c.Expected)
            << int(c.Condition) << " '" << c.Operand << "' on '" << c.Subject << "'";

    // With kCaseSensitiveFlag the upper-case operand survives Write and Read, so only the
    // upper-case subject contains it.
    TGeneralFilterRecord caseSensitive = Rule(kSubjectFilter, kContains, "ABC");
    caseSensitive.Flags = kCaseSensitiveFlag;
    EXPECT_FALSE(Matches(caseSensitive, Message("Subject: xabcx\r\n")));
    EXPECT_TRUE(Matches(caseSensitive, Message("Subject: xABCx\r\n")));
}

TEST(GeneralFilterRecordTest, WildcardRulesAndMessageText)
{
    // A message-text rule searches every text part, and a hit in any one part is enough. "AAXC"
    // matches after lower-casing, while "abbc" has two characters between a and c.
    TGeneralFilterRecord rule = Rule(kMessageTextFilter, kContains, "");
    ASSERT_TRUE(rule.CompileWildcard("a?c"));
    rule.Flags = kContainsWildcardFlag;
    EXPECT_TRUE(Matches(rule, Message("Subject: x\r\n", {"nothing here", "well AAXC"})));
    EXPECT_FALSE(Matches(rule, Message("Subject: x\r\n", {"nothing here", "abbc"})));
    // The compiled program is reused; under kNotContains the body that failed before now matches.
    rule.ConditionType = kNotContains;
    EXPECT_TRUE(Matches(rule, Message("Subject: x\r\n", {"abbc"})));

    // With kContainsWord the pattern must cover a whole word: "CHEAP" followed by punctuation
    // matches, "cheaper" does not.
    TGeneralFilterRecord word = Rule(kSubjectFilter, kContainsWord, "");
    ASSERT_TRUE(word.CompileWildcard("c?eap"));
    word.Flags = kContainsWildcardFlag;
    EXPECT_TRUE(Matches(word, Message("Subject: so CHEAP!\r\n")));
    EXPECT_FALSE(Matches(word, Message("Subject: so cheaper\r\n")));

    // Every part is also tested in its compressed form (runs of punctuation become one blank).
    EXPECT_TRUE(Matches(Rule(kMessageTextFilter, kContains, "buy now"), Message("", {"BUY!!!   now"})));
    // Compression only merges separators, so a different word still fails.
    EXPECT_FALSE(Matches(Rule(kMessageTextFilter, kContains, "buy now"), Message("", {"buy later"})));

    // Message-text rules offer no "does not equal": such a record never matches.
    EXPECT_FALSE(Matches(Rule(kMessageTextFilter, kNotEquals, "x"), Message("", {"y"})));
}

TEST(GeneralFilterRecordTest, SenderRulesTestUserPartThenDomain)
{
    TGeneralFilterRecord rule = Rule(kSenderFilter, kContains, "x");
    rule.ConditionType2 = kEquals;
    rule.Condition2 = "y.com";
    rule.ConditionExtInfo = kDefaultLookIn;
    EXPECT_TRUE(Matches(rule, Message("From: Xavier <xavier@Y.com>\r\n")));
    EXPECT_FALSE(Matches(rule, Message("From: xavier@z.com\r\n")));
    EXPECT_FALSE(Matches(rule, Message("From: bob@y.com\r\n")));
    // Any address of the look-in fields may match: here the reply address.
    EXPECT_TRUE(Matches(rule, Message("From: bob@z.com\r\nReply-To: max@y.com\r\n")));
    // Fields outside the look-in set are not looked at.
    EXPECT_FALSE(Matches(rule, Message("From: bob@z.com\r\nTo: max@y.com\r\n")));
    // With kLookInTo as the mask, the To address is searched and the same message now matches.
    rule.ConditionExtInfo = kLookInTo;
    EXPECT_TRUE(Matches(rule, Message("From: bob@z.com\r\nTo: max@y.com\r\n")));

    // kNoCondition on the first half leaves only the domain test; Equals needs the whole domain,
    // so yy.com fails.
    TGeneralFilterRecord domainOnly = Rule(kSenderFilter, kNoCondition, "");
    domainOnly.ConditionType2 = kEquals;
    domainOnly.Condition2 = "y.com";
    domainOnly.ConditionExtInfo = kDefaultLookIn;
    EXPECT_TRUE(Matches(domainOnly, Message("From: bob@y.com\r\n")));
    EXPECT_FALSE(Matches(domainOnly, Message("From: bob@yy.com\r\n")));

    // kNoCondition on the second half leaves only the user-part test, here whether it starts with
    // a number.
    TGeneralFilterRecord userOnly = Rule(kSenderFilter, kStartsWithNumber, "");
    userOnly.ConditionType2 = kNoCondition;
    userOnly.ConditionExtInfo = kDefaultLookIn;
    EXPECT_TRUE(Matches(userOnly, Message("From: 12.ab@spam.example\r\n")));
}

TEST(GeneralFilterRecordTest, HeaderRules)
{
    // Field names compare without regard to case but as whole names, so X-Spammer does not count
    // as X-Spam.
    TGeneralFilterRecord exists = Rule(kHeaderFilter, kExists, "");
    exists.Condition2 = "X-Spam";
    EXPECT_TRUE(Matches(exists, Message("Subject: a\r\nx-SPAM: yes\r\n")));
    EXPECT_FALSE(Matches(exists, Message("Subject: a\r\nX-Spammer: yes\r\n")));
    exists.ConditionType = kNotExists;
    EXPECT_TRUE(Matches(exists, Message("Subject: a\r\n")));

    // IsEmpty needs the field present with an empty value; a missing field is not empty.
    TGeneralFilterRecord empty = Rule(kHeaderFilter, kIsEmpty, "");
    empty.Condition2 = "X-Spam";
    EXPECT_TRUE(Matches(empty, Message("Subject: a\r\nX-Spam:\r\n")));
    EXPECT_FALSE(Matches(empty, Message("Subject: a\r\n")));

    // Every occurrence counts; the value is lower-cased unless case-sensitive.
    TGeneralFilterRecord contains = Rule(kHeaderFilter, kContains, "bulk");
    contains.Condition2 = "x-mailer";
    EXPECT_TRUE(Matches(contains, Message("X-Mailer: a\r\nX-Mailer: BULK sender\r\n")));

    // The Received names cut the joined value; with addresses only, just the addresses.
    const std::string received = "Received: from top.example.com by mx; Mon, 9 Sep 2002 11:34:43 +0100\r\n"
                                 "Received: from bottom.example.tw (for <joe@example.tw>) by top.example.com; "
                                 "Mon, 9 Sep 2002 10:34:43 +0100\r\n";
    // In the joined value, "Only First" keeps the bottom Received field, which holds "bottom".
    // "Except First" drops that field, so the same operand matches only in the first case.
    TGeneralFilterRecord first = Rule(kHeaderFilter, kContains, "bottom");
    first.Condition2 = "Received(Only First)";
    EXPECT_TRUE(Matches(first, Message(received)));
    first.Condition2 = "Received(Except First)";
    EXPECT_FALSE(Matches(first, Message(received)));
    // kAddressPartOnlyFlag compares the operand with the addresses found in the value instead of
    // its text.
    TGeneralFilterRecord addresses = Rule(kHeaderFilter, kEquals, "joe@example.tw");
    addresses.Condition2 = "Received";
    addresses.Flags = kAddressPartOnlyFlag;
    EXPECT_TRUE(Matches(addresses, Message(received)));
    // For To, the found addresses are lower-cased and joined with one blank, and "nobody" is
    // dropped; the operand must equal the whole joined string.
    TGeneralFilterRecord toAddresses = Rule(kHeaderFilter, kEquals, "a@x.org b@y.org");
    toAddresses.Condition2 = "To";
    toAddresses.Flags = kAddressPartOnlyFlag;
    EXPECT_TRUE(Matches(toAddresses, Message("To: \"A\" <A@x.org>, nobody, b@y.org\r\n")));
}

TEST(GeneralFilterRecordTest, PriorityDateSizeAndAttachmentRules)
{
    TMessageRecord message = Message("Date: Mon, 9 Sep 2002 11:34:43 +0100\r\n");
    // One message with priority 1, size 5000 and a dated header serves the priority, size and date
    // rules below.
    message.Priority = 1;
    message.Size = 5000;
    TGeneralFilterRecord priority = Rule(kPriorityFilter, kBetween, "");
    priority.PriorityFrom = 0;
    priority.PriorityTo = 1;
    EXPECT_TRUE(Matches(priority, message));
    priority.ConditionType = kGreater; // lower priority than "highest"
    EXPECT_TRUE(Matches(priority, message));
    // Comparisons use PriorityFrom: 1 > 0 holds, 1 < 0 does not.
    priority.ConditionType = kLess;
    EXPECT_FALSE(Matches(priority, message));

    TGeneralFilterRecord size = Rule(kSizeFilter, kGreaterOrEqual, "");
    size.SizeFrom = 5000;
    EXPECT_TRUE(Matches(size, message));
    // Size comparisons use SizeFrom: 5000 >= 5000 holds, and 5000 != 5000 does not.
    size.ConditionType = kNotEquals;
    EXPECT_FALSE(Matches(size, message));

    TGeneralFilterRecord date = Rule(kDateFilter, kLess, "");
    // The message's date, 9 Sep 2002, lies before 10 Sep 2002, so Less holds and Greater fails.
    ASSERT_TRUE(TryEncodeDate(2002, 9, 10, date.DateFrom));
    EXPECT_TRUE(Matches(date, message));
    date.ConditionType = kGreater;
    EXPECT_FALSE(Matches(date, message));
    // Without a Date field the date is 0: earlier than any later date.
    date.ConditionType = kLess;
    EXPECT_TRUE(Matches(date, Message("Subject: no date\r\n")));

    TGeneralFilterRecord attachment = Rule(kAttachmentFilter, kExists, "");
    // Exists turns on whether the message holds an attachment part.
    EXPECT_FALSE(Matches(attachment, message));
    TAttachmentPartInfo file;
    file.FileName = "/tmp/x.zip";
    message.AddAttachmentPart(file);
    EXPECT_TRUE(Matches(attachment, message));
    attachment.ConditionType = kNotExists;
    EXPECT_FALSE(Matches(attachment, message));
}

TEST(GeneralFilterRecordTest, FriendsAndRulesThatNeverMatch)
{
    TMessageRecord message = Message("From: Bob <BOB@Example.com>\r\nTo: list@lists.example.org, me@example.com\r\n");
    EXPECT_EQ(MatchOf(Rule(kFriendAddress, kEquals, "bob@example.com", kAcceptAction), message), kAcceptAction);
    EXPECT_TRUE(Matches(Rule(kFriendDomain, kEquals, "example.com", kAcceptAction), message));
    // The address and domain friend rules do not match the list address found only in To, nor its
    // domain, while the mailing-list rule does.
    EXPECT_FALSE(Matches(Rule(kFriendDomain, kEquals, "lists.example.org", kAcceptAction), message));
    EXPECT_TRUE(Matches(Rule(kFriendMailingList, kEquals, "list@lists.example.org", kAcceptAction), message));
    EXPECT_FALSE(Matches(Rule(kFriendAddress, kEquals, "list@lists.example.org", kAcceptAction), message));

    // The country type exists as a name only, and an unset type is nothing.
    EXPECT_FALSE(Matches(Rule(kCountryFilter, kContains, "tw"), Message("Received: from a.tw by b.tw\r\n")));
    // A default-constructed record matches nothing.
    EXPECT_FALSE(Matches(TGeneralFilterRecord(), message));
}

TEST(GeneralFilterRecordTest, SuspiciousTests)
{
    struct TCase {
        std::uint8_t Type;
        std::string Header;
        bool Expected;
    };
    // Each case builds a record with only type and action set. The cases show that a missing field
    // is never called illegal. A Sender field takes part beside From. Only the top-most Received
    // field is tested.
    const TCase cases[] = {
        {kIllegalSenderTest, "From: bob@example.com\r\n", false},
        {kIllegalSenderTest, "From: bob\r\n", true},
        {kIllegalSenderTest, "From: bob@example.com\r\nReply-To: <@>\r\n", true},
        {kIllegalSenderTest, "Subject: no sender at all\r\n", false},
        {kSenderNotReplyTest, "From: a@x.org\r\nReply-To: b@y.org\r\n", true},
        {kSenderNotReplyTest, "From: a@x.org\r\nReply-To: A@X.org\r\n", false},
        {kSenderNotReplyTest, "From: a@x.org\r\nSender: b@y.org\r\nReply-To: b@y.org\r\n", false},
        {kSenderNotReplyTest, "From: a@x.org\r\n", false},
        {kSenderIsRecipientTest, "From: a@x.org\r\nTo: b@y.org, A@x.org\r\n", true},
        {kSenderIsRecipientTest, "From: a@x.org\r\nSender: b@y.org\r\nTo: b@y.org\r\n", true},
        {kSenderIsRecipientTest, "From: a@x.org\r\nTo: b@y.org\r\n", false},
        {kRecipientNotYoursTest, "To: other@example.com\r\n", true},
        {kRecipientNotYoursTest, "To: other@example.com\r\nCc: Me@Example.com\r\n", false},
        {kIllegalDateTest, "Date: Mon, 9 Sep 2002 11:34:43 +0100\r\n", false},
        {kIllegalDateTest, "Date: yesterday\r\n", true},
        {kIllegalDateTest, "Subject: no date\r\n", false},
        {kIllegalReceivedTest, "Received: from a by b; Mon, 9 Sep 2002 11:34:43 +0100\r\n", false},
        {kIllegalReceivedTest, "Received: from a by b; last tuesday\r\n", true},
        {kIllegalReceivedTest, "Received: from a by b\r\n", false},
        // Only the first (top-most) field is tested.
        {kIllegalReceivedTest,
         "Received: from a by b; Mon, 9 Sep 2002 11:34:43 +0100\r\nReceived: from c by a; garbage\r\n", false},
    };
    for (const TCase& c : cases) {
        TGeneralFilterRecord test;
        test.FilterType = c.Type;
        test.ActionType = kMarkSuspiciousAction;
        EXPECT_EQ(Matches(test, Message(c.Header)), c.Expected) << int(c.Type) << ": " << c.Header;
    }
    // With an empty account string, the recipient test does not match even though To holds another
    // address.
    TGeneralFilterRecord notYours;
    notYours.FilterType = kRecipientNotYoursTest;
    EXPECT_FALSE(Matches(notYours, Message("To: other@example.com\r\n"), ""));
}

TEST(GeneralFilterRecordTest, DescriptionsInTheirThreeForms)
{
    using TDescription = TGeneralFilterRecord::TDescription;
    // Full joins both halves with their type names; FirstShort and SecondShort give one condition
    // each, without a type name.
    TGeneralFilterRecord sender = Rule(kSenderFilter, kContains, "x");
    sender.ConditionType2 = kEquals;
    sender.Condition2 = "y.com";
    EXPECT_EQ(Utf8(sender.Describe(TDescription::Full)), "发件人用户名 包含 'x',发件人域 等于 'y.com'");
    EXPECT_EQ(Utf8(sender.Describe(TDescription::FirstShort)), "包含 'x'");
    EXPECT_EQ(Utf8(sender.Describe(TDescription::SecondShort)), "等于 'y.com'");
    // With no first condition, Full drops the user-part half and FirstShort shows a placeholder.
    sender.ConditionType = kNoCondition;
    EXPECT_EQ(Utf8(sender.Describe(TDescription::Full)), "发件人域 等于 'y.com'");
    EXPECT_EQ(Utf8(sender.Describe(TDescription::FirstShort)), "(无条件)");

    TGeneralFilterRecord wildcard = Rule(kSubjectFilter, kContains, "");
    ASSERT_TRUE(wildcard.CompileWildcard("a?c"));
    wildcard.Flags = kContainsWildcardFlag;
    // A wildcard rule shows the pattern as written, not the stored literals.
    EXPECT_EQ(Utf8(wildcard.Describe(TDescription::Full)), "主题 通配符包含 'a?c'");
    EXPECT_EQ(Utf8(wildcard.Describe(TDescription::FirstShort)), "通配符包含 'a?c'");

    TGeneralFilterRecord text = Rule(kMessageTextFilter, kContains, "line1\r\nline2");
    // Line breaks in an operand are shown escaped, so the description stays on one line.
    EXPECT_EQ(Utf8(text.Describe(TDescription::Full)), "邮件正文 包含 'line1\\r\\nline2'");

    TGeneralFilterRecord header = Rule(kHeaderFilter, kIsEmpty, "");
    header.Condition2 = "X-Spam";
    EXPECT_EQ(Utf8(header.Describe(TDescription::Full)), "邮件头 'X-Spam' 为空");
    EXPECT_EQ(Utf8(header.Describe(TDescription::FirstShort)), "为空");

    // Priority bounds are shown by level name rather than number.
    TGeneralFilterRecord priority = Rule(kPriorityFilter, kBetween, "");
    priority.PriorityFrom = 1;
    priority.PriorityTo = 3;
    EXPECT_EQ(Utf8(priority.Describe(TDescription::Full)), "优先级 在 高 至 低 之间");
    EXPECT_EQ(Utf8(priority.Describe(TDescription::FirstShort)), "在 高 至 低 之间");
    priority.ConditionType = kGreater;
    EXPECT_EQ(Utf8(priority.Describe(TDescription::Full)), "优先级 低于 高");

    TGeneralFilterRecord date = Rule(kDateFilter, kLessOrEqual, "");
    ASSERT_TRUE(TryEncodeDate(2004, 3, 26, date.DateFrom));
    // Dates are printed as year-month-day.
    EXPECT_EQ(Utf8(date.Describe(TDescription::Full)), "日期 早于或等于 2004-03-26");
    TGeneralFilterRecord size = Rule(kSizeFilter, kGreater, "");
    size.SizeFrom = 1024;
    EXPECT_EQ(Utf8(size.Describe(TDescription::FirstShort)), "大于 1024");

    TGeneralFilterRecord friendAddress = Rule(kFriendAddress, kEquals, "bob@example.com", kAcceptAction);
    EXPECT_EQ(Utf8(friendAddress.Describe(TDescription::Full)), "来自邮件地址 'bob@example.com'");
    EXPECT_EQ(Utf8(friendAddress.Describe(TDescription::FirstShort)), "邮件地址 'bob@example.com'");
    TGeneralFilterRecord list = Rule(kFriendMailingList, kEquals, "l@x.org", kAcceptAction);
    EXPECT_EQ(Utf8(list.Describe(TDescription::FirstShort)), "邮件列表 'l@x.org'");

    TGeneralFilterRecord test;
    test.FilterType = kIllegalReceivedTest;
    // A suspicious test has a fixed description with no operands.
    EXPECT_EQ(Utf8(test.Describe(TDescription::Full)), "邮件头中Received字段非法");

    // A match hands the full description out as its reason.
    TMessageRecord message = Message("Subject: hello\r\n");
    // Match returns the stored rule's action and fills reason with its Full description.
    TFilterMessageContext context(message, kDefaultLookIn);
    std::string reason;
    EXPECT_EQ(Stored(Rule(kSubjectFilter, kStartsWith, "hel", kMarkSpamAction)).Match(message, "", context, reason),
              kMarkSpamAction);
    EXPECT_EQ(Utf8(reason), "主题 开始于 'hel'");
}

TEST(GeneralFilterRecordTest, SimilarRules)
{
    TGeneralFilterRecord a = Rule(kSubjectFilter, kContains, "Offer", kKillAction);
    TGeneralFilterRecord b = Rule(kSubjectFilter, kContains, "offer", kAcceptAction);
    b.Attributes = kSystemFilterAttribute;
    // Operand case does not matter here because neither rule is case sensitive.
    EXPECT_TRUE(a.IsSimilarTo(b)); // actions and attributes take no part
    // Once both are case sensitive, "Offer" and "offer" differ; with differing flags they differ
    // as well.
    a.Flags = b.Flags = kCaseSensitiveFlag;
    EXPECT_FALSE(a.IsSimilarTo(b));
    b.Flags = 0;
    EXPECT_FALSE(a.IsSimilarTo(b));

    // A change in any one size bound makes two rules dissimilar.
    TGeneralFilterRecord size1 = Rule(kSizeFilter, kBetween, ""), size2 = size1;
    size2.SizeTo = 10;
    EXPECT_FALSE(size1.IsSimilarTo(size2));
    size2 = size1;
    size2.SizeFrom2 = 5; // the second set is compared too
    EXPECT_FALSE(size1.IsSimilarTo(size2));

    TGeneralFilterRecord w1 = Rule(kSubjectFilter, kContains, ""), w2 = w1;
    w1.Flags = w2.Flags = kContainsWildcardFlag;
    ASSERT_TRUE(w1.CompileWildcard("a?c"));
    ASSERT_TRUE(w2.CompileWildcard("a*c"));
    // Wildcard rules compare their compiled programs, so "a?c" and "a*c" differ despite equal
    // literals.
    EXPECT_FALSE(w1.IsSimilarTo(w2)); // same literals, other program

    // Rules without operands count as similar when type and condition agree, whatever the action.
    TGeneralFilterRecord attachment1 = Rule(kAttachmentFilter, kExists, ""), attachment2 = attachment1;
    attachment2.ActionType = kAcceptAction;
    EXPECT_TRUE(attachment1.IsSimilarTo(attachment2));
    TGeneralFilterRecord test1, test2;
    test1.FilterType = test2.FilterType = kIllegalDateTest;
    test2.ActionType = kIgnoreAction;
    EXPECT_TRUE(test1.IsSimilarTo(test2));
}

TEST(GeneralFilterRecordTest, ListsForTheDialogs)
{
    // Reduces a code/name list to its codes, so whole lists compare in order.
    auto codes = [](const std::vector<TCodeName>& list) {
        std::vector<int> out;
        for (const TCodeName& c : list)
            out.push_back(c.Code);
        return out;
    };
    EXPECT_EQ(codes(ConditionList(kMessageTextFilter)), (std::vector<int>{1, 2, 3, 4, 6, 9, 11, 17}));
    EXPECT_EQ(codes(ConditionList(kSizeFilter)), (std::vector<int>{4, 5, 18, 19, 20, 21, 22}));
    EXPECT_EQ(codes(ConditionList(kAttachmentFilter)), (std::vector<int>{13, 14}));
    EXPECT_EQ(codes(ConditionList(kSenderFilter)).front(), 0);
    EXPECT_EQ(codes(ActionList(kSubjectFilter)), (std::vector<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(codes(ActionList(kIllegalSenderTest)), (std::vector<int>{6, 1, 2, 3, 4}));
    EXPECT_EQ(codes(ActionList(kIllegalDateTest)), (std::vector<int>{6, 1, 2, 3, 4, 5}));
    // Priorities are listed from the highest code down to 0.
    EXPECT_EQ(codes(PriorityList()), (std::vector<int>{4, 3, 2, 1, 0}));
    // Each look-in entry is a single bit, listed in ascending order.
    EXPECT_EQ(codes(LookInList()), (std::vector<int>{1, 2, 4, 8, 16, 32, 64, 128, 512}));
    EXPECT_EQ(codes(ComplainToMenu()), (std::vector<int>{1, 2, 4, 8, 16}));
    EXPECT_EQ(codes(RuleTypeList()).size(), 9u);
    EXPECT_EQ(Utf8(ConditionName(kDateFilter, kGreater)), "晚于");
    EXPECT_EQ(Utf8(ConditionName(kPriorityFilter, kLessOrEqual)), "高于或等于");
    EXPECT_EQ(Utf8(ConditionName(kSizeFilter, kLess)), "小于");
    EXPECT_EQ(Utf8(ActionName(kIgnoreAction)), "忽略");
    EXPECT_EQ(Utf8(FilterRuleName(kHeaderFilter)), "邮件头邮件规则");
    EXPECT_EQ(Utf8(ComplainToMenu()[2].Name), "'&abuse' 地址");
}

TEST(GeneralFilterRecordTest, EveryCorpusMessageGoesThroughEveryKindOfRule)
{
    // Header texts and bodies from outside: every analyzer a rule uses runs over them.
    std::vector<TGeneralFilterRecord> rules;
    // The suspicious test types form a contiguous range of codes, so this loop builds one rule per
    // test type.
    for (std::uint8_t type = kIllegalSenderTest; type <= kIllegalReceivedTest; ++type) {
        TGeneralFilterRecord test;
        test.FilterType = type;
        test.ActionType = kMarkSuspiciousAction;
        rules.push_back(test);
    }
    // Seven fields, each with and without address extraction, give 14 header rules.
    for (const char* field : {"Received", "Received(Only First)", "Received(Except First)", "From", "To", "Message-Id",
                              "X-Mailer"})
        for (std::uint8_t flags : {std::uint8_t(0), kAddressPartOnlyFlag}) {
            TGeneralFilterRecord header = Rule(kHeaderFilter, kContainsWord, "tw");
            header.Condition2 = field;
            header.Flags = flags;
            rules.push_back(header);
        }
    TGeneralFilterRecord sender = Rule(kSenderFilter, kMostlyDigits, "");
    sender.ConditionType2 = kEndsWith;
    sender.Condition2 = ".tw";
    // 1023 covers every mask offered by LookInList.
    sender.ConditionExtInfo = 1023;
    rules.push_back(sender);
    TGeneralFilterRecord text = Rule(kMessageTextFilter, kContainsWord, "");
    ASSERT_TRUE(text.CompileWildcard("c#ick*here"));
    text.Flags = kContainsWildcardFlag;
    rules.push_back(text);
    rules.push_back(Rule(kFriendDomain, kEquals, "seed.net.tw", kAcceptAction));

    int messages = 0, matches = 0;
    // Messages come from the corpus directory under the test data path; only .eml files are read.
    for (const auto& entry : std::filesystem::directory_iterator(std::string(QUORVIX_TEST_DATA) + "/corpus")) {
        if (entry.path().extension() != ".eml")
            continue;
        std::string raw = ReadFileBytes(entry.path().string());
        // The header ends at the first LF-only blank line. If there is none, substr(0, npos) takes
        // the whole file as header and the body is empty; otherwise the body keeps the leading
        // blank line.
        std::size_t blank = raw.find("\n\n");
        TMessageRecord message = Message(raw.substr(0, blank), {blank == std::string::npos ? "" : raw.substr(blank)});
        TFilterMessageContext context(message, 1023);
        for (const TGeneralFilterRecord& rule : rules) {
            std::string reason;
            // The comparison adds 0 or 1 per rule, so matches counts hits over all rules and
            // messages.
            matches += rule.Match(message, "zzzz@example.com", context, reason) != kNoMatch;
        }
        ++messages;
    }
    // Only loose counts are checked; the run mainly drives every analyzer over real input.
    EXPECT_GT(messages, 100);
    EXPECT_GT(matches, messages); // the recipient test alone holds for nearly all of them
}

} // namespace
