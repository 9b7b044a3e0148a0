// Raw messages into message records: parts, charsets, dates, attachments, damage.
#include "checking/message_reader.h"

#include "app/date_time.h"
#include "app/mime_library.h"
#include "filtering/header_analysis.h"
#include "platform/codec.h"
#include "storage/html_format_mail.h"
#include "storage/message_record.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <iconv.h>
#include <set>

#include <glib.h>
#include <gmime/gmime.h>

namespace fs = std::filesystem;

namespace {

// Reads a file under the test data folder as raw bytes.
std::string TestFile(const std::string& name)
{
    return ReadFileBytes(std::string(QUORVIX_TEST_DATA) + "/" + name);
}

// UTF-8 text in another charset, for building messages.
std::string Encode(const std::string& utf8, const char* charset)
{
    iconv_t cd = iconv_open(charset, "UTF-8");
    EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1)) << charset;
    // Room for four output bytes per input byte plus 16 for shift or mark bytes; the unused tail
    // is cut off at the end.
    std::string out(utf8.size() * 4 + 16, '\0');
    char* in = const_cast<char*>(utf8.data());
    std::size_t inLeft = utf8.size();
    char* dst = out.data();
    std::size_t dstLeft = out.size();
    EXPECT_NE(iconv(cd, &in, &inLeft, &dst, &dstLeft), static_cast<std::size_t>(-1)) << charset;
    // Flushing with null input writes any closing shift sequence that a stateful charset such as
    // ISO-2022-CN needs.
    iconv(cd, nullptr, nullptr, &dst, &dstLeft);
    iconv_close(cd);
    // dstLeft is the room left unused, so the result keeps only the bytes written.
    out.resize(out.size() - dstLeft);
    return out;
}

std::string Base64(const std::string& bytes)
{
    // GLib returns one unbroken base64 line in newly allocated memory, so it is copied and then
    // freed.
    gchar* encoded = g_base64_encode(reinterpret_cast<const guchar*>(bytes.data()), bytes.size());
    std::string out = encoded;
    g_free(encoded);
    return out;
}

// What the MIME parser builds from a message, to compare two parses: each object's type,
// headers and content, in message order.
std::string MimeTree(const std::string& raw)
{
    // The MIME library is set up before any parser is made.
    InitMimeLibrary();
    GMimeStream* stream = g_mime_stream_mem_new_with_buffer(raw.data(), raw.size());
    GMimeParser* parser = g_mime_parser_new_with_stream(stream);
    g_mime_parser_set_format(parser, GMIME_FORMAT_MESSAGE);
    GMimeMessage* message = g_mime_parser_construct_message(parser, nullptr);
    std::string out = message ? "" : "no message\n";
    // Walks the tree depth first with an explicit stack. A missing message or part prints (none)
    // instead of stopping the walk.
    std::vector<GMimeObject*> pending{message ? g_mime_message_get_mime_part(message) : nullptr};
    while (!pending.empty()) {
        GMimeObject* object = pending.back();
        pending.pop_back();
        if (!object) {
            out += "(none)\n";
            continue;
        }
        char* headers = g_mime_object_get_headers(object, nullptr);
        // Each object prints its GType name and its raw headers, then its content.
        out += std::string(G_OBJECT_TYPE_NAME(object)) + "\n" + (headers ? headers : "") + "\n";
        g_free(headers);
        GMimeStream* content = g_mime_stream_mem_new();
        if (GMIME_IS_MULTIPART(object)) {
            GMimeMultipart* multipart = GMIME_MULTIPART(object);
            const char* prologue = g_mime_multipart_get_prologue(multipart);
            const char* epilogue = g_mime_multipart_get_epilogue(multipart);
            out += std::string("prologue ") + (prologue ? prologue : "-") + "\nepilogue " + (epilogue ? epilogue : "-") + "\n";
            // Children are pushed last to first, so they pop and print in message order.
            for (int i = g_mime_multipart_get_count(multipart) - 1; i >= 0; --i)
                pending.push_back(g_mime_multipart_get_part(multipart, i));
        } else if (GMIME_IS_MESSAGE_PART(object)) {
            GMimeMessage* inner = g_mime_message_part_get_message(GMIME_MESSAGE_PART(object));
            // An embedded message is written out whole, its headers included.
            if (inner)
                g_mime_object_write_to_stream(GMIME_OBJECT(inner), nullptr, content);
        } else if (GMIME_IS_PART(object) && g_mime_part_get_content(GMIME_PART(object))) {
            // A leaf writes its content through the data wrapper, so the output is the content
            // decoded from its transfer encoding.
            g_mime_data_wrapper_write_to_stream(g_mime_part_get_content(GMIME_PART(object)), content);
        }
        GByteArray* bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(content));
        out.append(reinterpret_cast<const char*>(bytes->data), bytes->len);
        out += "\n";
        g_object_unref(content);
    }
    // The message is released only if one was built; the parser and stream follow.
    if (message)
        g_object_unref(message);
    g_object_unref(parser);
    g_object_unref(stream);
    return out;
}

// Each test gets a temporary home with an attachment folder inside it, created before any reading.
class MessageReaderTest : public ::testing::Test {
protected:
    // Folder is built from Home, which works because Home is declared before Folder and so is
    // constructed first.
    MessageReaderTest() : Folder(Home("Data/Mail/Attachments/1/")) { fs::create_directories(Folder); }

    TMessageRecord Read(const std::string& raw, const std::string& folder) const
    {
        TMessageRecord record;
        TMessageReader reader(folder, Html);
        // Each call makes its own reader with uidl-1 and the raw size. The record is returned even
        // when Read reports failure; only the expectation fails.
        EXPECT_TRUE(reader.Read(raw, "uidl-1", static_cast<std::int32_t>(raw.size()), record));
        return record;
    }
    TMessageRecord Read(const std::string& raw) const { return Read(raw, Folder); }

    // Collects every regular file anywhere under the temporary home whose path contains
    // /Data/Mail/, so saved attachments in any subfolder are counted.
    std::set<std::string> SavedFiles() const
    {
        std::set<std::string> names;
        for (const auto& e : fs::recursive_directory_iterator(Home.Folder()))
            if (e.is_regular_file() && e.path().string().find("/Data/Mail/") != std::string::npos)
                names.insert(e.path().string());
        return names;
    }

    TTempHome Home;
    std::string Folder;
    THtmlFormatMail Html;
};

} // namespace

TEST_F(MessageReaderTest, ReadsTheSummaryFields)
{
    std::string raw = "Received: from a.example.net by b.example.com;\r\n"
                      "\tTue, 02 Mar 2004 10:15:00 +0000\r\n"
                      "Received: from c.example.org by a.example.net; Mon, 01 Mar 2004 09:00:00 +0000\r\n"
                      "From: Jo <jo@example.net>\r\n"
                      "Subject: Lunch\r\n"
                      "X-Priority: 1 (Highest)\r\n"
                      "\r\n"
                      "Shall we?\r\n";
    // Taken before reading, so TimeReceived can be checked against it.
    TDateTime before = Now();
    TMessageRecord r = Read(raw);
    EXPECT_EQ(r.Uidl(), "uidl-1");
    EXPECT_EQ(r.Size, static_cast<std::int32_t>(raw.size()));
    EXPECT_FALSE(r.ReadMark);
    EXPECT_GE(r.TimeReceived, before);
    EXPECT_EQ(r.HeaderText(), raw.substr(0, raw.find("\r\n\r\n")));
    EXPECT_EQ(r.From(), "Jo <jo@example.net>");
    EXPECT_EQ(r.Priority, 0);
    // The top-most Received field dates the message.
    EXPECT_EQ(r.DateSent, HeaderDate("Tue, 02 Mar 2004 10:15:00 +0000"));
    ASSERT_EQ(r.TextParts().size(), 1u);
    EXPECT_EQ(r.TextParts()[0].Header, "");
    EXPECT_EQ(r.TextParts()[0].Text, "Shall we?");
    // PreferredTextPart counts from 1 and points at the single text part.
    EXPECT_EQ(r.PreferredTextPart, 1);
}

TEST_F(MessageReaderTest, PriorityFromTheUsualHeaders)
{
    struct Case {
        const char* Header;
        int Priority;
    };
    // Numeric X-Priority values 1 to 5 become 0 to 4, and words map to 1 or 3. An out-of-range
    // number, or no priority field at all, gives the normal 2.
    const Case cases[] = {
        {"X-Priority: 1", 0},      {"X-Priority: 2 (High)", 1},       {"X-Priority: 3", 2},
        {"X-Priority: 5", 4},      {"X-MSMail-Priority: High", 1},    {"Importance: low", 3},
        {"Priority: urgent", 1},   {"Priority: non-urgent", 3},       {"X-Priority: 9", 2},
        {"Subject: none", 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Read(std::string(c.Header) + "\r\n\r\nx\r\n").Priority, c.Priority) << c.Header;
}

TEST_F(MessageReaderTest, SentDatesBefore1980OrUnreadableAreTheTimeOfReading)
{
    // An early, unreadable, missing or absent date all fall back to the time of reading.
    for (const char* received : {"Received: from x by y; Sat, 01 Dec 1979 10:00:00 +0000",
                                 "Received: from x by y; not a date at all", "Received: from x by y",
                                 "Subject: no Received field"}) {
        TMessageRecord r = Read(std::string(received) + "\r\n\r\nbody\r\n");
        // Dates are day counts, so 1.0 / 24 is one hour: DateSent must be the reading time, not a
        // parsed date.
        EXPECT_GE(r.DateSent, r.TimeReceived) << received;
        EXPECT_LT(r.DateSent - r.TimeReceived, 1.0 / 24) << received;
    }
    // A date in 1980 is kept as sent.
    TMessageRecord r = Read("Received: from x by y; Tue, 01 Jan 1980 12:00:00 +0000\r\n\r\nbody\r\n");
    EXPECT_EQ(r.DateSent, HeaderDate("Tue, 01 Jan 1980 12:00:00 +0000"));
}

TEST_F(MessageReaderTest, PrefersThePlainTextPartOverAnEarlierHtmlPart)
{
    TMessageRecord r = Read(TestFile("messages/html_then_plain.eml"));
    // Parts are listed from the last to the first.
    ASSERT_EQ(r.TextParts().size(), 2u);
    EXPECT_EQ(r.TextParts()[0].Text, "Spring offers inside.");
    EXPECT_NE(r.TextParts()[0].Header.find("text/plain"), std::string::npos);
    EXPECT_NE(r.TextParts()[1].Header.find("text/html"), std::string::npos);
    // PreferredTextPart 1 is the first listed part, the plain one, even though the HTML part came
    // first in the message.
    EXPECT_EQ(r.PreferredTextPart, 1);
    EXPECT_EQ(r.PreferredText(), "Spring offers inside.");
    EXPECT_TRUE(r.Attachments().empty());
}

TEST_F(MessageReaderTest, PreferredPartRules)
{
    // Builds a multipart/mixed message with boundary b, one part per pair of type and text, and a
    // closing boundary.
    auto message = [](const std::vector<std::pair<std::string, std::string>>& parts) {
        std::string raw = "Subject: parts\r\nContent-Type: multipart/mixed; boundary=b\r\n\r\n";
        for (const auto& [type, text] : parts)
            raw += "--b\r\nContent-Type: " + type + "\r\n\r\n" + text + "\r\n";
        return raw + "--b--\r\n";
    };
    // The earliest plain part wins; without one, the last text part.
    TMessageRecord r = Read(message({{"text/plain", "first"}, {"text/html", "<p>x</p>"}, {"text/plain", "third"}}));
    EXPECT_EQ(r.PreferredText(), "first");
    // With two HTML parts and no plain part, the later HTML part is preferred.
    r = Read(message({{"text/html", "<p>one</p>"}, {"text/html", "<p>two</p>"}}));
    EXPECT_EQ(r.PreferredText(), "<p>two</p>");
    // Blank parts are left out.
    r = Read(message({{"text/plain", "kept"}, {"text/plain", " \r\n\t"}}));
    ASSERT_EQ(r.TextParts().size(), 1u);
    EXPECT_EQ(r.PreferredText(), "kept");

    // A plain part that looks like HTML by the markers of HtmlFormatMail.txt is passed over.
    WriteFileBytes(Home("Data/HtmlFormatMail.txt"), "<html\r\n");
    // Built after the marker file is written, so this formatter is made with the marker present.
    THtmlFormatMail markers;
    TMessageRecord marked;
    // A temporary reader; the size argument is 1 because only the parts are checked.
    TMessageReader(Folder, markers)
        .Read(message({{"text/plain", "<html>early</html>"}, {"text/plain", "late"}}), "u", 1, marked);
    EXPECT_EQ(marked.PreferredText(), "late");
}

TEST_F(MessageReaderTest, ChineseInEveryCharsetComesOutAsTheSameCodePageText)
{
    const std::string simplified = "你好，世界！这是一封测试邮件。朱镕基";
    const std::string traditional = "你好，世界！這是一封測試郵件。";
    const std::string plainGb2312 = "你好，世界！这是一封测试邮件。";
    struct Case {
        const char* Charset;
        const char* IconvName;
        std::string Text;
        bool Base64;
    };
    const Case cases[] = {
        {"GB2312", "GBK", simplified, true}, // labelled GB2312, holding a GBK character (镕)
        {"gbk", "GBK", simplified, false},
        {"GB18030", "GB18030", simplified, true},
        {"utf-8", "UTF-8", simplified, true},
        {"UTF-8", "UTF-8", simplified, false},
        {"big5", "BIG5", traditional, true},
        {"ISO-2022-CN", "ISO-2022-CN", plainGb2312, false}, // seven bits
        {"utf-16", "UTF-16", simplified, true},
    };
    std::set<std::string> simplifiedResults;
    for (const Case& c : cases) {
        // The body is the text in the case's charset, and the subject carries the same bytes
        // base64-encoded as an encoded word.
        std::string body = Encode(c.Text, c.IconvName);
        std::string raw = std::string("Subject: =?") + c.Charset + "?B?" + Base64(Encode(c.Text, c.IconvName)) +
                          "?=\r\nMIME-Version: 1.0\r\nContent-Type: text/plain; charset=\"" + c.Charset +
                          "\"\r\nContent-Transfer-Encoding: " + (c.Base64 ? "base64" : "8bit") + "\r\n\r\n" +
                          (c.Base64 ? Base64(body) : body) + "\r\n";
        TMessageRecord r = Read(raw);
        ASSERT_EQ(r.TextParts().size(), 1u) << c.Charset;
        EXPECT_EQ(r.TextParts()[0].Text, Utf8ToCodePage(c.Text)) << c.Charset;
        // The utf-16 subject is not compared; only its body is.
        if (std::string(c.Charset) != "utf-16") {
            EXPECT_EQ(r.Subject(), Utf8ToCodePage(c.Text)) << c.Charset;
        }
        if (c.Text == simplified)
            simplifiedResults.insert(r.TextParts()[0].Text);
    }
    // Every case with the simplified text must produce one identical code-page string, whatever
    // charset and transfer encoding carried it.
    EXPECT_EQ(simplifiedResults.size(), 1u); // GB2312 and UTF-8 alike

    // Western texts too.
    TMessageRecord latin = Read("Content-Type: text/plain; charset=iso-8859-1\r\n"
                                "Content-Transfer-Encoding: quoted-printable\r\n\r\nCaf=E9 cr=E8me\r\n");
    EXPECT_EQ(latin.PreferredText(), Utf8ToCodePage("Café crème"));
}

TEST_F(MessageReaderTest, CorpusMessagesInTheirCharsets)
{
    struct Case {
        const char* File;
        const char* Subject; // UTF-8
        const char* TextStart;
    };
    const Case cases[] = {
        {"corpus/0057.eml", "RE: 装硬碟问题", "假设你的硬碟是IDE介面"},                       // GB2312
        {"corpus/0090.eml", "日本語メールテスト (testing Japanese emails)", "Let's see"}, // ISO-2022-JP
        {"corpus/0074.eml", "Die Hasen und die Frösche (Microsoft Outlook 00)", "Die Hasen und die Frösche"}, // UTF-7
        {"corpus/0051.eml", "Essai accentué", "Du texte accentué pour ça"},
    };
    for (const Case& c : cases) {
        TMessageRecord r = Read(TestFile(c.File));
        EXPECT_EQ(CodePageToUtf8(r.Subject()), c.Subject) << c.File;
        // rfind at position 0 checks that the preferred text starts with the expected words.
        EXPECT_EQ(CodePageToUtf8(r.PreferredText()).rfind(c.TextStart, 0), 0u) << c.File;
    }
}

TEST_F(MessageReaderTest, AttachmentsAreSavedUnderDatedNamesInsideTheFolder)
{
    std::string raw = TestFile("messages/attachments.eml");
    TMessageRecord first = Read(raw);
    ASSERT_EQ(first.TextParts().size(), 1u);
    EXPECT_EQ(first.TextParts()[0].Text, "See the two files.");
    ASSERT_EQ(first.Attachments().size(), 2u);

    // Walked from the last part: the zip comes first. Both were read in the same minute.
    char stamp[16];
    int y, mo, d, h, mi, s, ms;
    DecodeDate(first.DateSent, y, mo, d);
    DecodeTime(first.DateSent, h, mi, s, ms);
    // The stamp is the two-digit year (taken mod 100), month, day, hour and minute of DateSent,
    // each field zero-padded: ten digits in all.
    std::snprintf(stamp, sizeof stamp, "%02d%02d%02d%02d%02d", y % 100, mo, d, h, mi);
    EXPECT_EQ(first.DateSent, HeaderDate("Mon, 01 Mar 2004 12:34:56 +0000"));
    // The first name is the bare stamp inside Folder, and the second in the same minute gets _1.
    EXPECT_EQ(first.Attachments()[0].FileName, Folder + stamp);
    EXPECT_EQ(first.Attachments()[1].FileName, Folder + stamp + "_1");
    EXPECT_EQ(ReadFileBytes(Folder + stamp), "MZ second attachment");
    EXPECT_EQ(ReadFileBytes(Folder + stamp + "_1"), std::string("first attachment\0\1\2 bytes", 25));
    // The header still names evil.exe, but the file was saved under the stamp name.
    EXPECT_NE(first.Attachments()[1].Header.find("evil.exe"), std::string::npos);

    // The same message again takes the next free names; nothing lands outside the folder.
    TMessageRecord second = Read(raw);
    // _2 and _3 follow because the stamp and _1 already exist.
    EXPECT_EQ(second.Attachments()[0].FileName, Folder + stamp + "_2");
    EXPECT_EQ(second.Attachments()[1].FileName, Folder + stamp + "_3");
    EXPECT_EQ(SavedFiles(), (std::set<std::string>{Folder + stamp, Folder + stamp + "_1", Folder + stamp + "_2",
                                                   Folder + stamp + "_3"}));
    // No file named from the header may appear in /tmp holding the attachment's bytes.
    EXPECT_FALSE(fs::exists("/tmp/evil.exe") && ReadFileBytes("/tmp/evil.exe").find("first attachment") == 0);
}

TEST_F(MessageReaderTest, AttachmentsWithoutAFolderAreListedButNotSaved)
{
    // An empty folder makes the reader list attachments with an empty FileName and write nothing.
    TMessageRecord r = Read(TestFile("messages/attachments.eml"), "");
    ASSERT_EQ(r.Attachments().size(), 2u);
    EXPECT_EQ(r.Attachments()[0].FileName, "");
    EXPECT_TRUE(SavedFiles().empty());
}

TEST_F(MessageReaderTest, AnAttachmentThatCannotBeWrittenIsReported)
{
    TMessageRecord r;
    // The missing folder is never created, so saving fails and Read returns false.
    TMessageReader reader(Home("Data/Mail/Attachments/missing/"), Html);
    EXPECT_FALSE(reader.Read(TestFile("messages/attachments.eml"), "u", 1, r));
    EXPECT_EQ(r.Attachments().size(), 2u); // the record is complete otherwise
    EXPECT_EQ(r.PreferredText(), "See the two files.");
}

TEST_F(MessageReaderTest, WithoutATextPartTheBodyIsTheText)
{
    // Headers only, as "TOP n 0" returns them.
    TMessageRecord headersOnly = Read("From: a@example.com\r\nSubject: Hi\r\n\r\n");
    ASSERT_EQ(headersOnly.TextParts().size(), 1u);
    EXPECT_EQ(headersOnly.TextParts()[0].Text, "");
    // Even an empty body gives one text part, and it is the preferred one.
    EXPECT_EQ(headersOnly.PreferredTextPart, 1);

    // Only an attachment: the text outside the parts.
    TMessageRecord onlyAttachment = Read("Subject: scan\r\nContent-Type: multipart/mixed; boundary=z\r\n\r\n"
                                         "Your scanner sent this.\r\n--z\r\nContent-Type: image/png\r\n"
                                         "Content-Transfer-Encoding: base64\r\n\r\niVBORw0K\r\n--z--\r\n");
    ASSERT_EQ(onlyAttachment.TextParts().size(), 1u);
    EXPECT_EQ(onlyAttachment.TextParts()[0].Header, "");
    EXPECT_EQ(onlyAttachment.TextParts()[0].Text, "Your scanner sent this.");
    EXPECT_EQ(onlyAttachment.Attachments().size(), 1u);

    // A single HTML body keeps the message's content type for the formatter.
    TMessageRecord html = Read("Content-Type: text/html\r\n\r\n<p>Hi</p>\r\n");
    EXPECT_EQ(html.PreferredText(), "<p>Hi</p>");
    // PartContentType of a part with an empty header falls back to the message's Content-Type.
    EXPECT_EQ(html.PartContentType(html.TextParts()[0]), "text/html");
}

// A header alone (TOP n 0) is read without the MIME parser where the parser would find no
// part: the record must be the one the parser makes of the same header with a blank body.
TEST_F(MessageReaderTest, AHeaderAloneReadsAsWithTheParser)
{
    // Hand-written headers that probe the fast path: folded or spaced Content-Type fields,
    // non-text types, named and attachment dispositions, mbox From lines, lines without a colon,
    // LF-only ends, control and NUL bytes, raw 8-bit text and encoded words, and a header with no
    // blank line.
    std::vector<std::string> headers = {
        "Subject: plain\r\n\r\n",
        "Content-Type: multipart/mixed\r\n\r\n",
        "Content-Type: multipart/alternative; boundary=\"b\"\r\n\r\n",
        "Content-Type: TEXT/HTML;\r\n charset=gb2312\r\n\r\n",
        "Content-Type:\r\n text/plain\r\n\r\n",
        "Content-Type: text\r\n\r\n",
        "Content-Type: text/\r\n\r\n",
        "Content-Type: application/pdf\r\n\r\n",
        "Content-Type: message/rfc822\r\n\r\n",
        "Content-Type: text/plain; name=a.txt\r\n\r\n",
        "Content-Type: text/plain\r\nContent-Type: image/gif\r\n\r\n",
        "Content-Disposition: attachment\r\n\r\n",
        "Content-Disposition: inline\r\n\r\n",
        "Content-Disposition: inline; filename=x.txt\r\n\r\n",
        "From abc@example.com Mon Jan  1 00:00:00 2024\r\nSubject: mbox\r\n\r\n",
        "Subject: a\r\nno colon here\r\nContent-Type: image/png\r\n\r\n",
        " Subject: leading blank\r\n\r\n",
        "Subject : spaced\r\nContent-Type: image/png\r\n\r\n",
        "Content-Type : image/png\r\n\r\n",
        "Subject: x\r\nno colon\r\n Content-Type: image/png\r\n\r\n",
        "Subject: x\r\n\tcontent-type: image/png\r\n\r\n",
        "Subject: lf only\nContent-Type: image/png\n\n",
        "X\x01: control\r\n\r\n",
        "Subject: \xC4\xE3\xBA\xC3 =?utf-8?B?5L2g5aW9?=\r\n\r\n",
        std::string("Subject: nul\0x\r\nContent-Type: image/png\r\n\r\n", 43),
        "Subject: no blank line\r\n",
    };
    // Each corpus .eml adds its header, up to and including the first empty line.
    for (const auto& entry : fs::directory_iterator(std::string(QUORVIX_TEST_DATA) + "/corpus")) {
        const std::string raw = ReadFileBytes(entry.path().string());
        std::size_t pos = 0;
        // Moves pos line by line until it rests on an empty line, LF or CR LF. A last line without
        // an LF ends the scan at the size.
        while (pos < raw.size() && raw[pos] != '\n' && raw.compare(pos, 2, "\r\n") != 0)
            pos = raw.find('\n', pos) == std::string::npos ? raw.size() : raw.find('\n', pos) + 1;
        // A corpus file whose header never reaches an empty line is skipped. The kept header ends
        // with the empty line itself, as TOP n 0 returns it.
        if (entry.path().extension() == ".eml" && pos < raw.size())
            headers.push_back(raw.substr(0, raw.find('\n', pos) + 1));
    }
    // More than 120 headers means most corpus files must have yielded one in addition to the
    // hand-written cases.
    ASSERT_GT(headers.size(), 120u);
    for (const std::string& header : headers) {
        // One more CR LF gives a blank body, which sends the same header through the MIME parser.
        // Both are read without a folder, so nothing is saved.
        const TMessageRecord alone = Read(header, ""), parsed = Read(header + "\r\n", "");
        SCOPED_TRACE(header.substr(0, 80));
        EXPECT_EQ(alone.HeaderText(), parsed.HeaderText());
        EXPECT_EQ(alone.Priority, parsed.Priority);
        EXPECT_EQ(alone.PreferredTextPart, parsed.PreferredTextPart);
        ASSERT_EQ(alone.TextParts().size(), parsed.TextParts().size());
        for (std::size_t i = 0; i < alone.TextParts().size(); ++i) {
            EXPECT_EQ(alone.TextParts()[i].Header, parsed.TextParts()[i].Header);
            EXPECT_EQ(alone.TextParts()[i].Text, parsed.TextParts()[i].Text);
        }
        // FileNames are empty without a folder, so only the attachment headers are compared.
        ASSERT_EQ(alone.Attachments().size(), parsed.Attachments().size());
        for (std::size_t i = 0; i < alone.Attachments().size(); ++i)
            EXPECT_EQ(alone.Attachments()[i].Header, parsed.Attachments()[i].Header);
    }
}

// A message of one text part in an identity encoding is read without the parser: its parts
// must be those the parser makes of it. A Content-Description field at the header's end
// changes nothing the parser builds, but sends the message to the parser.
TEST_F(MessageReaderTest, OneTextPartReadsAsWithTheParser)
{
    // GB2312 and Big5 bytes, used as raw 8-bit bodies.
    const std::string gb = Encode("你好，世界", "GB2312"), big5 = Encode("你好", "BIG5");
    // The first group has one text part in an identity or absent transfer encoding: odd charsets,
    // CR-only lines, a NUL, lines that look like boundaries, no Content-Type, mbox From lines and
    // an inline disposition.
    std::vector<std::string> messages = {
        "Subject: a\r\nContent-Type: text/plain\r\n\r\nline 1\r\nline 2\r\n\r\n\r\n",
        "Subject: lf\nContent-Type: text/plain; charset=utf-8\n\n\xE4\xBD\xA0\xE5\xA5\xBD\nend",
        "Content-Type: text/plain;\r\n\tcharset=\"gb2312\"\r\nMIME-Version: 1.0\r\n\r\n" + gb + "\r\n",
        "Content-Type: TEXT/PLAIN; CHARSET=Big5\r\nContent-Transfer-Encoding: 8BIT \r\n\r\n" + big5 + "\r\n",
        "Content-Type: text/html; charset=iso-8859-1\r\nContent-Transfer-Encoding: 7bit\r\n\r\n<p>caf\xE9</p>\r\n",
        "Content-Type: text/enriched\r\nContent-Transfer-Encoding: binary\r\n\r\n<bold>x</bold>\r\n",
        "Content-Type: text/plain; charset=no-such-charset\r\n\r\nodd \xFF bytes\r\n",
        "Content-Type: text/plain; charset=us-ascii (comment)\r\n\r\ncr\ronly\rlines\r",
        "MIME-Version: 1.0\r\nContent-Transfer-Encoding: 7bit\r\n\r\nno type \xC4\xE3\r\n",
        std::string("Content-Type: text/plain\r\n\r\nnul ") + '\0' + " inside\r\n",
        "Content-Type: text/plain\r\n\r\nFrom the start\r\n--boundary\r\n.\r\n",
        "Content-Type: text/plain\r\n\r\n\r\n",
        "Subject: no content field\r\nX-Mailer: m\r\n\r\nbody \xC4\xE3\r\n",
        "From someone Mon Jan  1 00:00:00 2024\r\nSubject: mbox\r\n\r\nbody\r\n",
        "Content-Type: text/plain\r\nContent-Disposition: inline\r\nContent-Language: en\r\n\r\ninline\r\n",
        "From a@example.com Mon Jan  1 00:00:00 2024\r\n\tfolded\r\nContent-Type: text/plain\r\n\r\nx\r\n",
        // These go to the parser: named, encoded, twice typed, or no text.
        "Content-Type: text/plain\r\nContent-Disposition: attachment\r\n\r\nfile\r\n",
        "Content-Type: text/plain\r\nContent-Disposition: inline; filename=a.txt\r\n\r\nfile\r\n",
        "Content-Type: text/plain; name=a.txt\r\n\r\nfile\r\n",
        "Content-Type: text/plain\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\na=3Db\r\n",
        "Content-Type: text/plain\r\nContent-Transfer-Encoding: base64\r\n\r\naGVsbG8=\r\n",
        "Content-Type: text/plain\r\nContent-Type: image/gif\r\n\r\nGIF89a\r\n",
        "Content-Type: application/octet-stream\r\n\r\nbytes\r\n",
    };
    for (const auto& entry : fs::directory_iterator(std::string(QUORVIX_TEST_DATA) + "/corpus"))
        if (entry.path().extension() == ".eml")
            messages.push_back(ReadFileBytes(entry.path().string()));
    for (const std::string& raw : messages) {
        SCOPED_TRACE(raw.substr(0, 80));
        std::size_t end = 0; // of the header: where the first empty line starts
        while (end < raw.size() && raw[end] != '\n' && raw.compare(end, 2, "\r\n") != 0)
            end = raw.find('\n', end) == std::string::npos ? raw.size() : raw.find('\n', end) + 1;
        // The extra field is spliced in just before the empty line, so it is the last header field
        // and the message takes the parser path.
        const TMessageRecord read = Read(raw, ""),
                             parsed = Read(raw.substr(0, end) + "Content-Description: d\r\n" + raw.substr(end), "");
        EXPECT_EQ(read.PreferredTextPart, parsed.PreferredTextPart);
        ASSERT_EQ(read.TextParts().size(), parsed.TextParts().size());
        for (std::size_t i = 0; i < read.TextParts().size(); ++i) {
            EXPECT_EQ(read.TextParts()[i].Header, parsed.TextParts()[i].Header);
            EXPECT_EQ(read.TextParts()[i].Text, parsed.TextParts()[i].Text);
        }
        ASSERT_EQ(read.Attachments().size(), parsed.Attachments().size());
        for (std::size_t i = 0; i < read.Attachments().size(); ++i) {
            // A message that is one attachment shows the added field in its header.
            std::string header = parsed.Attachments()[i].Header;
            // Only a trailing copy of the added field is removed; everything else must match
            // exactly.
            if (header.ends_with("\r\nContent-Description: d"))
                header.resize(header.size() - std::string_view("\r\nContent-Description: d").size());
            EXPECT_EQ(read.Attachments()[i].Header, header);
        }
    }
}

// The parser is given only the header lines it builds the parts from: the parts must be
// those it builds from the whole header, for every corpus message, whole and cut short,
// and for odd headers.
TEST_F(MessageReaderTest, TheMimeHeaderLinesBuildTheSameParts)
{
    // Odd headers: folded fields, a space before the colon, lines without a colon, an encoded word
    // broken across lines, a Content-Type folded under another field, an mbox From line,
    // lower-case names, a leading blank and LF-only ends.
    std::vector<std::string> messages = {
        "Subject: x\r\nContent-Type: text/plain;\r\n charset=gb2312\r\nMIME-Version: 1.0\r\n\r\n\xC4\xE3\r\n",
        "Content-Type : text/html\r\nSubject: y\r\n\r\n<p>x</p>\r\n",
        "Subject: y\r\nContent-Type : image/png\r\nno colon\r\n\r\n<p>x</p>\r\n",
        "Subject: =?gb2312?B?ye7b\r\nyg==?=\r\nContent-Type: text/plain\r\nbad line\r\n\r\nx\r\n",
        "X-Mailer: a\r\n\tContent-Type: image/png\r\nContent-Transfer-Encoding: base64\r\n\r\naGVsbG8=\r\n",
        "From someone Mon Jan  1 00:00:00 2024\r\nReceived: a\r\n b\r\nContent-Type: multipart/alternative; "
        "boundary=\"q\"\r\n\r\npre\r\n--q\r\nContent-Type: text/plain\r\n\r\nhi\r\n--q--\r\npost\r\n",
        "content-type: application/octet-stream; name=a.bin\r\nsubject: s\r\nno colon\r\n\r\nxyz\r\n",
        " Subject: leading blank\r\nContent-Type: message/rfc822\r\n\r\nSubject: inner\r\n\r\ninner body\r\n",
        "Subject: lf only\nContent-Type: text/plain; charset=utf-8\nContent-Transfer-Encoding: quoted-printable\n\n=E4=BD=A0\n",
    };
    for (const auto& entry : fs::directory_iterator(std::string(QUORVIX_TEST_DATA) + "/corpus")) {
        if (entry.path().extension() != ".eml")
            continue;
        const std::string raw = ReadFileBytes(entry.path().string());
        messages.push_back(raw);
        // Cuts at a third and at two thirds, which often end inside the header or the body.
        messages.push_back(raw.substr(0, raw.size() / 3));
        messages.push_back(raw.substr(0, raw.size() * 2 / 3));
    }
    for (const std::string& raw : messages) {
        std::size_t end = 0; // of the header: where the first empty line starts
        // Same scan as above: end stops on the first empty line, or at the size if there is none.
        while (end < raw.size() && raw[end] != '\n' && raw.compare(end, 2, "\r\n") != 0)
            end = raw.find('\n', end) == std::string::npos ? raw.size() : raw.find('\n', end) + 1;
        if (end == raw.size())
            continue; // a header cut off goes to the parser whole
        const std::string header = raw.substr(0, end);
        SCOPED_TRACE(raw.substr(0, 60));
        // The two trees must match in full: GType names, header text, prologue, epilogue and
        // decoded content.
        EXPECT_EQ(MimeTree(MimeHeaderLines(header) + raw.substr(end)), MimeTree(raw));
        // The kept lines are never more than the header itself.
        EXPECT_LE(MimeHeaderLines(header).size(), header.size());
    }
    // The mbox From line and the folded Content-type stay, while Received with its continuation
    // line and Subject are dropped.
    EXPECT_EQ(MimeHeaderLines("From x\r\nReceived: a\r\n b\r\nContent-type: text/plain;\r\n charset=x\r\nSubject: s\r\n"),
              "From x\r\nContent-type: text/plain;\r\n charset=x\r\n");
}

TEST_F(MessageReaderTest, DecodedHeaderWordsCannotAddHeaderFields)
{
    // Encoded words that decode to CR LF plus a field must not create that field. From stays the
    // real sender, and the decoded text stays inside the subject.
    TMessageRecord r = Read("From: stranger@spam.example\r\n"
                            "Subject: =?utf-8?Q?hello=0D=0AFrom:_boss@example.com?=\r\n"
                            "To: =?gb2312?B?xOO6ww==?= <you@example.com>\r\n\r\nbody\r\n");
    EXPECT_EQ(r.From(), "stranger@spam.example");
    EXPECT_NE(r.Subject().find("boss@example.com"), std::string::npos);
    // The encoded word in To is decoded to code-page text, and the address after it is kept.
    EXPECT_EQ(r.To(), Utf8ToCodePage("你好 <you@example.com>"));
}

TEST_F(MessageReaderTest, DamagedMessagesKeepWhatCouldBeRead)
{
    // Cut off inside the second part, as TOP with a line count does.
    std::string raw = TestFile("messages/html_then_plain.eml");
    // The + 6 keeps only the first word of the plain part's text, so the message is cut in the
    // middle of that part.
    std::string cut = raw.substr(0, raw.find("Spring offers inside.") + 6);
    TMessageRecord r = Read(cut);
    EXPECT_EQ(r.Subject(), "Spring offers");
    ASSERT_EQ(r.TextParts().size(), 2u);
    EXPECT_EQ(r.TextParts()[0].Text, "Spring");
    EXPECT_NE(r.TextParts()[1].Text.find("<b>offers</b>"), std::string::npos);

    // Not a message at all: its lines are the header, what follows the empty line the body.
    TMessageRecord garbage = Read(std::string("\x01\x02 no header here\r\n\r\nthe body\x00 stays\r\n", 38));
    // The header text leaves out the CR LF that ends it.
    EXPECT_EQ(garbage.HeaderText(), "\x01\x02 no header here");
    ASSERT_EQ(garbage.TextParts().size(), 1u);
    EXPECT_NE(garbage.TextParts()[0].Text.find("the body"), std::string::npos);

    // Empty input, a lone CR LF, a header with no end, an empty boundary, a multipart with no
    // boundary, and a charset that names a path each still yield one text part, which is the
    // preferred one.
    for (const std::string& odd : {std::string(), std::string("\r\n"), std::string("Subject: x"),
                                   std::string("Content-Type: multipart/mixed; boundary=\"\"\r\n\r\n--\r\n--\r\n"),
                                   std::string("Content-Type: multipart/mixed\r\n\r\n--x\r\n\r\n"),
                                   std::string("Content-Type: text/plain; charset=\"../../etc\"\r\n\r\nx\r\n")}) {
        TMessageRecord record = Read(odd);
        EXPECT_EQ(record.TextParts().size(), 1u) << odd;
        EXPECT_EQ(record.PreferredTextPart, 1) << odd;
    }
}

TEST_F(MessageReaderTest, DeeplyNestedPartsDoNotExhaustTheStack)
{
    // Nests depth levels of multipart/mixed, each with its own boundary b0, b1 and so on, with one
    // text part at the bottom and no closing boundaries.
    auto nested = [](int depth) {
        std::string raw = "Subject: nest\r\nContent-Type: multipart/mixed; boundary=b0\r\n\r\n";
        for (int i = 1; i <= depth; ++i)
            raw += "--b" + std::to_string(i - 1) + "\r\nContent-Type: multipart/mixed; boundary=b" +
                   std::to_string(i) + "\r\n\r\n";
        return raw + "--b" + std::to_string(depth) + "\r\nContent-Type: text/plain\r\n\r\ndeep text\r\n";
    };
    // A thousand levels still give the deep text.
    EXPECT_EQ(Read(nested(1000)).PreferredText(), "deep text");
    // Deeper than the MIME library follows: the message still reads.
    TMessageRecord r = Read(nested(5000));
    EXPECT_EQ(r.Subject(), "nest");
    // At 5000 levels the subject is read and one text part exists, whatever its text.
    EXPECT_EQ(r.TextParts().size(), 1u);
}

// Every message of the corpus, whole and cut the ways TOP cuts it.
TEST_F(MessageReaderTest, EveryCorpusMessageWholeAndTruncated)
{
    // Counts the .eml files so the corpus size is checked at the end.
    int files = 0;
    for (const auto& entry : fs::directory_iterator(std::string(QUORVIX_TEST_DATA) + "/corpus")) {
        if (entry.path().extension() != ".eml")
            continue;
        ++files;
        std::string raw = ReadFileBytes(entry.path().string());
        // Only messages with LF-only line ends find a header end here; CR LF files get just the
        // whole and cut variants.
        std::size_t headerEnd = raw.find("\n\n");
        std::vector<std::string> variants = {raw, raw.substr(0, raw.size() / 3), raw.substr(0, raw.size() * 2 / 3)};
        if (headerEnd != std::string::npos) {
            variants.push_back(raw.substr(0, headerEnd + 2)); // TOP n 0
            // From the first body line, up to ten line ends are passed, stopping at the end of the
            // message.
            std::size_t tenLines = headerEnd + 2;
            for (int i = 0; i < 10 && tenLines < raw.size(); ++i)
                tenLines = raw.find('\n', tenLines) == std::string::npos ? raw.size() : raw.find('\n', tenLines) + 1;
            variants.push_back(raw.substr(0, tenLines)); // TOP n 10
        }
        for (const std::string& variant : variants) {
            TMessageRecord r = Read(variant);
            const std::string name = entry.path().filename().string();
            // Every variant, even an empty one, must give at least one text part, a preferred part
            // in range and a priority of at most 4.
            ASSERT_FALSE(r.TextParts().empty()) << name;
            EXPECT_GE(r.PreferredTextPart, 1) << name;
            EXPECT_LE(r.PreferredTextPart, r.TextParts().size()) << name;
            EXPECT_LE(r.Priority, 4) << name;
            EXPECT_GE(r.DateSent, 29221.0) << name;
            // A variant that is empty or starts with an empty line has no header to check.
            if (!variant.empty() && variant[0] != '\n') {
                EXPECT_FALSE(r.HeaderText().empty()) << name;
            }
            // Each saved attachment sits directly in Folder, not in a subfolder or anywhere else.
            for (const TAttachmentPartInfo& a : r.Attachments())
                EXPECT_EQ(fs::path(a.FileName).parent_path().string() + "/", Folder) << name;
        }
    }
    EXPECT_EQ(files, 105);
    // Every file saved by any variant must lie under Folder.
    for (const std::string& file : SavedFiles())
        EXPECT_EQ(file.rfind(Folder, 0), 0u) << file;
}
