// The message record: its byte layout, selective reads and text views.
#include "storage/inbox_file.h"
#include "storage/message_record.h"

#include "app/global_names.h"
#include "app/utilities.h"
#include "platform/codec.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Checks how a message record is laid out when appended to an inbox file and how it reads back.
// SampleMessage fills every field and gives one part of each kind. Store appends it through a
// short-lived inbox object and returns the file bytes from the record's position, which ByteLayout
// picks apart at fixed offsets with U16At and U32At. Load reads the first record back with a mask
// of kRead flags, so the tests can see which texts each mask fills while the fixed fields and
// lengths always load. The remaining tests work on records in memory: cutting long texts, header
// lookups and the text views built from the parts.
const char kHeaderText[] = "From: Ann <ann@example.com>\r\n"
                           "To: bob@example.com\r\n"
                           "Subject: Hello\r\n"
                           "\tworld\r\n"
                           "Content-Type: multipart/alternative; boundary=x\r\n"
                           "Received: from a\r\n"
                           "received: from b";

// PreferredTextPart counts from one, so 2 names the HTML part; TextViews relies on that for
// PreferredText.
TMessageRecord SampleMessage()
{
    TMessageRecord m;
    m.Status = kDeletedFolder;
    m.TimeReceived = 45000.5;
    m.ReadMark = true;
    m.Flags = kSpamFlag | kComplaintSentFlag;
    m.SetUidl("UID-1");
    m.Priority = 2;
    m.DateSent = 44999.25;
    m.Size = 12345;
    m.SetRuleDescription("rule");
    m.SetHeaderText(kHeaderText);
    m.AddTextPart({0, 0, "Content-Type: text/plain", "plain body"});
    m.AddTextPart({0, 0, "Content-Type: text/html", "<b>html</b>  body"});
    m.AddAttachmentPart({0, 0, "Content-Type: application/pdf; name=a.pdf", "/files/a"});
    m.PreferredTextPart = 2;
    return m;
}

// Reads in host byte order through memcpy, which avoids an unaligned access at odd offsets such as
// 151 or 167.
std::uint32_t U32At(const std::string& bytes, std::size_t offset)
{
    std::uint32_t v;
    std::memcpy(&v, bytes.data() + offset, 4);
    return v;
}

// Builds the value low byte first, so it reads the little-endian lengths whatever the host; the
// unsigned char casts stop a byte above 127 from sign-extending into the upper bits.
std::uint16_t U16At(const std::string& bytes, std::size_t offset)
{
    return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[offset])
                                      | (static_cast<unsigned char>(bytes[offset + 1]) << 8));
}

class MessageRecordTest : public ::testing::Test {
protected:
    // Appends the message to account 1's inbox; returns the record's bytes on disk.
    std::string Store(TMessageRecord& m)
    {
        {
            // Scoped so the inbox object is destroyed before the file is read back.
            TInboxFile inbox(1);
            inbox.Append(m);
        }
        std::string bytes = ReadFileBytes(InboxFilePath(1));
        // Append set m.Position to the record's offset, so every offset in the tests counts from
        // the record's first byte.
        return bytes.substr(static_cast<std::size_t>(m.Position));
    }

    TMessageRecord Load(int what)
    {
        TInboxFile inbox(1);
        TMessageRecord m;
        // The inbox header size is where the first record begins, so this finds the one message a
        // single Store call wrote.
        inbox.ReadSelectedAt(m, what, TInboxFileHeader().HeaderSize);
        EXPECT_TRUE(m.IsValid());
        return m;
    }

    TTempHome Home;
};

} // namespace

TEST_F(MessageRecordTest, ByteLayout)
{
    TMessageRecord m = SampleMessage();
    std::string r = Store(m);
    // As the first record, it starts right after the inbox header, at 53.
    EXPECT_EQ(m.Position, 53);
    EXPECT_EQ(r.substr(0, 3), std::string("\x79\x63\x01", 3));
    double time;
    std::memcpy(&time, r.data() + 3, 8);
    EXPECT_EQ(time, 45000.5);
    EXPECT_EQ(r[11], 1);
    EXPECT_EQ(U16At(r, 12), kSpamFlag | kComplaintSentFlag);
    // The UIDL field is a fixed 128 bytes, zero-padded: 5 bytes of text and 123 zeros.
    EXPECT_EQ(r.substr(14, 128), "UID-1" + std::string(123, '\0'));
    EXPECT_EQ(r[142], 2);
    EXPECT_EQ(U32At(r, 151), 12345u);
    EXPECT_EQ(U16At(r, 155), 5);                          // "rule" + 1
    EXPECT_EQ(U16At(r, 157), sizeof kHeaderText);         // text + 1
    EXPECT_EQ(U16At(r, 159), 2) << "two text parts";
    EXPECT_EQ(U16At(r, 161), 2) << "preferred part";
    EXPECT_EQ(U16At(r, 163), 1) << "one attachment";
    // Length tables: 6 + 6 + 4 bytes from 165.
    EXPECT_EQ(U16At(r, 165), 25);
    // Each text part has a two-byte header length and a four-byte text length, both counting the
    // closing zero: 24 + 1 = 25 and 10 + 1 = 11 for the plain part, 23 + 1 and 17 + 1 for the HTML
    // part.
    EXPECT_EQ(U32At(r, 167), 11u);
    EXPECT_EQ(U16At(r, 171), 24);
    EXPECT_EQ(U32At(r, 173), 18u);
    // The attachment entry is two two-byte lengths: 41 + 1 = 42 for its header and 8 + 1 = 9 for
    // the file name.
    EXPECT_EQ(U16At(r, 177), 42);
    EXPECT_EQ(U16At(r, 179), 9);
    // The texts follow in the same order as their lengths, each ending in a zero, then the
    // record's two closing bytes.
    std::string texts = std::string("rule") + '\0' + kHeaderText + '\0' + "Content-Type: text/plain" + '\0'
                      + "plain body" + '\0' + "Content-Type: text/html" + '\0' + "<b>html</b>  body" + '\0'
                      + "Content-Type: application/pdf; name=a.pdf" + '\0' + "/files/a" + '\0' + "\x7A\x63";
    EXPECT_EQ(r.substr(181), texts);
}

TEST_F(MessageRecordTest, EveryFieldSurvivesAndReadsAreSelective)
{
    TMessageRecord written = SampleMessage();
    Store(written);
    // With every text flag set, all fields come back as written, and Subject joins the folded
    // header line with one blank.
    TMessageRecord m = Load(kReadRuleDescription | kReadHeaderText | kReadAllParts | kReadAttachments);
    EXPECT_EQ(m.Status, kDeletedFolder);
    EXPECT_EQ(m.TimeReceived, 45000.5);
    EXPECT_TRUE(m.ReadMark);
    EXPECT_EQ(m.Flags, kSpamFlag | kComplaintSentFlag);
    EXPECT_EQ(m.Uidl(), "UID-1");
    EXPECT_EQ(m.Priority, 2);
    EXPECT_EQ(m.DateSent, 44999.25);
    EXPECT_EQ(m.Size, 12345);
    EXPECT_EQ(m.RuleDescription(), "rule");
    EXPECT_EQ(m.HeaderText(), kHeaderText);
    EXPECT_EQ(m.Subject(), "Hello world");
    ASSERT_EQ(m.TextParts().size(), 2u);
    EXPECT_EQ(m.TextParts()[1].Text, "<b>html</b>  body");
    ASSERT_EQ(m.Attachments().size(), 1u);
    EXPECT_EQ(m.Attachments()[0].FileName, "/files/a");

    // Each selection loads its texts only; the lengths are always there.
    struct TCase {
        int What;
        bool Rule, Header, Part1, Part2, Attachment;
    };
    // Each row is a read mask and the texts it should fill; kReadPreferredPart fills only the
    // second part because PreferredTextPart is 2.
    const TCase cases[] = {
        {0, false, false, false, false, false},
        {kReadRuleDescription, true, false, false, false, false},
        {kReadHeaderText, false, true, false, false, false},
        {kReadPreferredPart, false, false, false, true, false},
        {kReadAllParts, false, false, true, true, false},
        {kReadAttachments, false, false, false, false, true},
        {kReadHeaderText | kReadPreferredPart, false, true, false, true, false},
    };
    for (const TCase& c : cases) {
        TMessageRecord s = Load(c.What);
        SCOPED_TRACE(c.What);
        EXPECT_EQ(s.Uidl(), "UID-1");
        EXPECT_EQ(s.RuleDescription().empty(), !c.Rule);
        EXPECT_EQ(s.HeaderText().empty(), !c.Header);
        EXPECT_EQ(s.From().empty(), !c.Header) << "the header list comes with the header text";
        ASSERT_EQ(s.TextParts().size(), 2u);
        EXPECT_EQ(s.TextParts()[0].Text.empty(), !c.Part1);
        EXPECT_EQ(s.TextParts()[1].Header.empty(), !c.Part2);
        // Lengths come from the fixed tables, so they read 18 and 9 under every mask, even 0.
        EXPECT_EQ(s.TextParts()[1].TextLength, 18);
        ASSERT_EQ(s.Attachments().size(), 1u);
        EXPECT_EQ(s.Attachments()[0].FileName.empty(), !c.Attachment);
        EXPECT_EQ(s.Attachments()[0].FileNameLength, 9);
    }
}

TEST_F(MessageRecordTest, LongTextsAreCutWhenSet)
{
    TMessageRecord m;
    m.SetHeaderText(std::string(70000, 'h'));
    // A text is cut to 65534 bytes, so its stored length, counting the closing zero, is 65535.
    EXPECT_EQ(m.HeaderText().size(), 65534u);
    EXPECT_EQ(m.HeaderTextLength(), 65535);
    m.SetRuleDescription(std::string(65533, 'r') + "\xD6\xD0"); // no half character at the cut
    EXPECT_EQ(m.RuleDescription(), std::string(65533, 'r'));
    m.SetUidl(std::string(200, 'u'));
    // The UIDL keeps 127 bytes, one short of its 128-byte field, which leaves room for a zero.
    EXPECT_EQ(m.Uidl(), std::string(127, 'u'));
    m.AddTextPart({0, 0, std::string(70000, 'p'), "body"});
    // Part headers are cut the same way: 70000 bytes give length 65535, while the text "body"
    // keeps its own length of 4 + 1 = 5.
    EXPECT_EQ(m.TextParts()[0].HeaderLength, 65535);
    EXPECT_EQ(m.TextParts()[0].TextLength, 5);

    // Storing and reading back shows that the cut values are the ones written.
    Store(m);
    TMessageRecord back = Load(kReadRuleDescription | kReadHeaderText | kReadAllParts);
    EXPECT_EQ(back.HeaderText(), std::string(65534, 'h'));
    EXPECT_EQ(back.Uidl(), std::string(127, 'u'));
    EXPECT_EQ(back.TextParts()[0].Text, "body");
}

TEST_F(MessageRecordTest, EmptyTextsAreOneZeroByte)
{
    TMessageRecord m;
    m.SetRuleDescription("");
    std::string r = Store(m);
    // Set to empty, the rule description is stored as one zero byte, so its length is 1.
    EXPECT_EQ(U16At(r, 155), 1);
    EXPECT_EQ(U16At(r, 157), 0) << "never set: no bytes";
    // With no parts and no attachments, the length tables take no bytes, so the texts start at
    // 165: the rule's zero byte, nothing for the header, then the two closing bytes.
    EXPECT_EQ(r.substr(165), std::string("\0\x7A\x63", 3));
}

TEST(MessageRecord, HeaderFields)
{
    TMessageRecord m = SampleMessage();
    EXPECT_EQ(m.From(), "Ann <ann@example.com>");
    EXPECT_EQ(m.To(), "bob@example.com");
    EXPECT_EQ(m.Cc(), "");
    EXPECT_EQ(m.Subject(), "Hello world") << "continuation after one blank";
    EXPECT_EQ(m.ContentType(), "multipart/alternative; boundary=x");
    EXPECT_EQ(m.HeaderValue("RECEIVED"), "from a\r\nfrom b") << "every occurrence, any case";
    EXPECT_EQ(m.PartContentType(m.TextParts()[0]), "text/plain");
    // A part header without Content-Type falls back to the message's own Content-Type.
    EXPECT_EQ(m.PartContentType({0, 0, "X-Other: 1", "x"}), "multipart/alternative; boundary=x");
}

TEST(MessageRecord, TextViews)
{
    TMessageRecord m = SampleMessage();
    // PreferredText is the raw second part; the formatted view drops its tags and folds the double
    // blank.
    EXPECT_EQ(m.PreferredText(), "<b>html</b>  body");
    EXPECT_EQ(m.FormattedPreferredText(), "html body");
    // AllText joins the parts' texts with CRLF; CompressedText compresses each part by its own
    // content type, so tags go only in the HTML part.
    EXPECT_EQ(m.AllText(), "plain body\r\n<b>html</b>  body");
    EXPECT_EQ(m.CompressedText(), "plain body\r\nhtml body");
    EXPECT_TRUE(m.HasCompressibleText());
    EXPECT_TRUE(m.HasFormattableText());

    const std::string body = Utf8ToCodePage("邮件正文:");
    const std::string header = Utf8ToCodePage("邮件头:");
    const std::string attachments = Utf8ToCodePage("附件:");
    // FullText is the body label, then each part's header and text, then the header label and
    // header, then the attachment label and each attachment's header, with a blank line between
    // sections; the attachment's file name is not included.
    std::string full = body + "\r\n\r\nContent-Type: text/plain\r\nplain body"
                     + "\r\n\r\nContent-Type: text/html\r\n<b>html</b>  body" + "\r\n\r\n" + header + "\r\n\r\n"
                     + kHeaderText + "\r\n\r\n" + attachments + "\r\n\r\nContent-Type: application/pdf; name=a.pdf";
    EXPECT_EQ(m.FullText(), full);
    // Only the HTML part's text changes in the formatted view; the plain part, the header and the
    // attachment header stay as they are.
    EXPECT_EQ(m.FormattedFullText(), ReplaceAll(full, "<b>html</b>  body", "html body"));

    // A part without a header adds no line break; no attachments, no attachment section.
    TMessageRecord plain;
    plain.SetHeaderText("Subject: x");
    plain.AddTextPart({0, 0, "", "text"});
    EXPECT_EQ(plain.FullText(), body + "\r\n\r\ntext\r\n\r\n" + header + "\r\n\r\nSubject: x");
    // The only part has an empty header, and HasFormattableText reports false.
    EXPECT_FALSE(plain.HasFormattableText());
    EXPECT_EQ(plain.PreferredText(), "") << "no preferred part";
    plain.PreferredTextPart = 2;
    EXPECT_EQ(plain.PreferredText(), "") << "beyond the parts";
    EXPECT_EQ(plain.FormattedPreferredText(), "");
    // An empty record has no parts, so there is nothing to compress.
    EXPECT_FALSE(TMessageRecord().HasCompressibleText());
}
