/*
 * Builds outgoing messages from a stored record with ComposeForward, ComposeComplaint and
 * ComposeSpamReport, then parses the wire data back with ParseReceived to check its headers and
 * parts. StoredMessage and AddText assemble a record whose header carries a long Chinese subject
 * in the code page, and Account supplies the sender, whose real name is also code-page text.
 * ExpectWireForm checks each composed message for CR LF line ends and ASCII-only headers, so
 * code-page text must reach the wire as encoded words or encoded bodies. The cases cover one text
 * part, several parts, saved attachments that exist or not, template fields and a line break
 * injected through a subject.
 */
#include "checking/message_composer.h"

#include "platform/codec.h"
#include "support/received_message.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

namespace {

// Long enough for two encoded words.
const std::string kChineseSubject = "关于下周三下午两点在第三会议室召开的季度预算审查会议的通知";

// This is the account the composer sends from. Only the incoming host, the address and the real
// name are set, and the real name is converted to the code page like stored text.
TAccountRecord Account()
{
    TAccountRecord account;
    account.IncomingHost = "pop.example.com";
    account.EmailAddress = "me@example.com";
    account.RealName = Utf8ToCodePage("张三");
    return account;
}

// A record that has only a header: From, the code-page subject and the given Content-Type. Text
// and attachment parts are added by each test.
TMessageRecord StoredMessage(const std::string& contentType)
{
    TMessageRecord message;
    message.SetHeaderText("From: Spammer <spam@bad.example>\r\nSubject: " + Utf8ToCodePage(kChineseSubject) +
                          "\r\nContent-Type: " + contentType);
    return message;
}

// Appends one text part. In the forward test, an empty header leaves the part typed by the stored
// Content-Type.
void AddText(TMessageRecord& message, const std::string& header, const std::string& text)
{
    TTextPartInfo part;
    part.Header = header;
    part.Text = text;
    message.AddTextPart(part);
}

// Sent mail has only CR LF line ends and only ASCII bytes in its headers.
void ExpectWireForm(const TOutgoingMessage& out)
{
    // Each LF must follow a CR. The i > 0 test comes first, so an LF at the very start fails
    // instead of reading before the data.
    for (std::size_t i = 0; i < out.Data.size(); ++i) {
        if (out.Data[i] == '\n') {
            ASSERT_TRUE(i > 0 && out.Data[i - 1] == '\r') << "bare LF at " << i;
        }
    }
    // The headers end at the first blank line. If there is none, find gives npos and substr takes
    // the whole data.
    std::string headers = out.Data.substr(0, out.Data.find("\r\n\r\n"));
    for (unsigned char c : headers)
        ASSERT_LT(c, 0x80) << headers;
}

} // namespace

TEST(MessageComposer, ForwardOfOneTextPartKeepsTheStoredContentTypeAndEncodesChinese)
{
    TMessageRecord message = StoredMessage("text/html; charset=\"utf-8\"");
    AddText(message, "", Utf8ToCodePage("<p>你好</p>\r\n.line with a dot\r\n"));
    // Priority 0 is the highest and is expected on the wire as X-Priority: 1.
    message.Priority = 0;

    // The two recipient strings give two envelope recipients with display names stripped, while
    // the envelope sender is the account address alone.
    TOutgoingMessage out = ComposeForward(message, Account(), "Bob <bob@example.org>", "carol@example.net", true);
    ExpectWireForm(out);
    EXPECT_EQ(out.Sender, "me@example.com");
    EXPECT_EQ(out.Recipients, (std::vector<std::string>{"bob@example.org", "carol@example.net"}));

    TReceivedMessage received = ParseReceived(out.Data);
    ASSERT_TRUE(received.Parsed);
    EXPECT_EQ(received.Subject, kChineseSubject);
    // The subject needs two encoded words, and they must name GB18030, the charset the code-page
    // text is sent in.
    EXPECT_NE(received.RawHeaders.find("=?GB18030?"), std::string::npos) << received.RawHeaders;
    EXPECT_EQ(received.From, "张三 <me@example.com>");
    // The forward comes from the account, and the original sender moves to Reply-To.
    EXPECT_EQ(received.ReplyTo, "Spammer <spam@bad.example>");
    EXPECT_FALSE(received.Date.empty());
    EXPECT_FALSE(received.MessageId.empty());
    EXPECT_NE(received.RawHeaders.find("X-Priority: 1"), std::string::npos);
    EXPECT_EQ(received.MimeType, "text/html");
    ASSERT_EQ(received.Parts.size(), 1u);
    EXPECT_EQ(received.Parts[0].Charset, "GB18030");
    // Either transfer encoding passes, as long as the decoded content is the original UTF-8 text,
    // including the line that starts with a dot.
    EXPECT_TRUE(received.Parts[0].Encoding == "base64" || received.Parts[0].Encoding == "quoted-printable")
        << received.Parts[0].Encoding;
    EXPECT_EQ(received.Parts[0].Content, "<p>你好</p>\r\n.line with a dot\r\n");
}

TEST(MessageComposer, ForwardOfSeveralPartsAttachesTheSavedFilesThatStillExist)
{
    TTempHome home;
    // Ten bytes including a NUL, so the length is given explicitly; the attachment must arrive
    // byte for byte.
    WriteFileBytes(home("saved.bin"), std::string("\x00\x01\xff binary", 10));
    TMessageRecord message = StoredMessage("multipart/alternative; boundary=x");
    AddText(message, "Content-Type: text/plain; charset=gb2312", "plain text");
    AddText(message, "Content-Type: text/html; charset=gb2312", "<b>html</b>");
    TAttachmentPartInfo saved;
    saved.Header = "Content-Type: application/pdf\r\nContent-Disposition: attachment; filename=\"report.pdf\"";
    saved.FileName = home("saved.bin");
    message.AddAttachmentPart(saved);
    TAttachmentPartInfo gone;
    gone.Header = "Content-Disposition: attachment; filename=\"gone.txt\"";
    // gone.bin is never written, so this attachment names a file that does not exist.
    gone.FileName = home("gone.bin");
    message.AddAttachmentPart(gone);

    struct Case {
        bool IncludeAttachments;
        std::size_t Parts;
    };
    // With attachments the result is the two text parts plus report.pdf, so 3 parts, because the
    // missing gone.bin is dropped. Without attachments it is the 2 text parts.
    for (const Case& c : {Case{true, 3}, Case{false, 2}}) {
        TReceivedMessage received = ParseReceived(ComposeForward(message, Account(), "bob@example.org", "", c.IncludeAttachments).Data);
        EXPECT_EQ(received.MimeType, "multipart/mixed");
        ASSERT_EQ(received.Parts.size(), c.Parts);
        EXPECT_EQ(received.Parts[0].MimeType, "text/plain");
        EXPECT_EQ(received.Parts[0].Content, "plain text");
        EXPECT_EQ(received.Parts[1].MimeType, "text/html");
        // The HTML part was stored as gb2312 but goes out labelled GB18030.
        EXPECT_EQ(received.Parts[1].Charset, "GB18030");
        if (c.IncludeAttachments) {
            // The attachment's name comes from its stored Content-Disposition header, not from the
            // saved file's name.
            EXPECT_EQ(received.Parts[2].FileName, "report.pdf");
            EXPECT_EQ(received.Parts[2].Content, std::string("\x00\x01\xff binary", 10));
        }
    }
}

TEST(MessageComposer, ComplaintComesFromTheTemplateAndNoTextAddsAHeaderLine)
{
    TComplaintsFile complaint;
    complaint.Description = "complaint";
    // The template subject carries a CR LF and a Bcc line, and the test requires both to end up
    // inside the subject rather than as a header field.
    complaint.Subject = Utf8ToCodePage("投诉\r\nBcc: evil@bad.example");
    complaint.AppendSubject = true;
    complaint.Cc = "postmaster@example.com";
    complaint.IncludeHeaders = true;
    // %EMAIL% and %POP3% are replaced by the account address and the incoming host.
    complaint.MessageText = "Account %EMAIL% on %POP3%.";
    TMessageRecord message = StoredMessage("text/plain");

    TOutgoingMessage out = ComposeComplaint(complaint, message, Account(), "abuse@bad.example");
    ExpectWireForm(out);
    EXPECT_EQ(out.Sender, "me@example.com");
    // Recipients are the complaint address followed by the template's Cc.
    EXPECT_EQ(out.Recipients, (std::vector<std::string>{"abuse@bad.example", "postmaster@example.com"}));
    TReceivedMessage received = ParseReceived(out.Data);
    // The CR LF became two spaces, and with AppendSubject the original subject follows in
    // parentheses.
    EXPECT_EQ(received.Subject, "投诉  Bcc: evil@bad.example (" + kChineseSubject + ")");
    EXPECT_EQ(received.RawHeaders.find("\r\nBcc:"), std::string::npos) << received.RawHeaders;
    ASSERT_EQ(received.Parts.size(), 1u);
    EXPECT_EQ(received.Parts[0].MimeType, "text/plain");
    // rfind at 0 checks a prefix: the filled template, a blank line, then the stored header lines,
    // since IncludeHeaders is set.
    EXPECT_EQ(received.Parts[0].Content.rfind("Account me@example.com on pop.example.com.\r\n\r\nFrom: Spammer", 0), 0u)
        << received.Parts[0].Content;
}

TEST(MessageComposer, SpamReportCarriesTheFullStoredText)
{
    TMessageRecord message = StoredMessage("text/plain");
    AddText(message, "", "buy now");
    // The report subject is a fixed prefix before the original subject, and its single part holds
    // both the stored header and the stored text.
    TReceivedMessage received = ParseReceived(ComposeSpamReport(message, Account(), "report@quorvix.example").Data);
    EXPECT_EQ(received.Subject, "报告垃圾邮件: " + kChineseSubject) << received.RawHeaders;
    EXPECT_EQ(received.To, "report@quorvix.example");
    ASSERT_EQ(received.Parts.size(), 1u);
    EXPECT_NE(received.Parts[0].Content.find("buy now"), std::string::npos);
    EXPECT_NE(received.Parts[0].Content.find("From: Spammer <spam@bad.example>"), std::string::npos);
}
