// Sending against real servers on loopback: aiosmtpd with and without AUTH LOGIN and
// with STARTTLS, and direct delivery through dnsmasq and a DNS server that never answers.
#include "checking/abort_signal.h"
#include "checking/kdm_smtp_relay.h"
#include "checking/message_composer.h"
#include "checking/smtp_client.h"
#include "checking/trusted_certificates.h"
#include "platform/codec.h"
#include "platform/dns_servers.h"
#include "test_server.h"

#include "support/received_message.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

namespace {

// The SMTP server is started with these credentials when AUTH is required; the password holds a
// space.
const char kUser[] = "sender";
const char kPassword[] = "s3cret pw";
const std::string kChineseSubject = "关于会议的通知：请准时参加";

// A stored message with one HTML text part and a Chinese subject.
TMessageRecord StoredMessage()
{
    TMessageRecord message;
    // The subject is stored as an RFC 2047 base64 encoded-word over the code-page bytes, labelled
    // gb2312, so the tests can check that it comes back decoded to kChineseSubject.
    message.SetHeaderText("From: Alice <alice@example.org>\r\nSubject: =?gb2312?B?" +
                          QByteArray::fromStdString(Utf8ToCodePage(kChineseSubject)).toBase64().toStdString() +
                          "?=\r\nContent-Type: text/html; charset=gb2312");
    TTextPartInfo part;
    // Lines starting with one and two dots must be dot-stuffed on sending; the forward test
    // expects the server to give back the same bytes.
    part.Text = Utf8ToCodePage("<p>正文</p>\r\n.a line that starts with a dot\r\n..and two\r\n");
    message.AddTextPart(part);
    return message;
}

TAccountRecord Account()
{
    TAccountRecord account;
    // EmailAddress becomes the envelope's mail_from, as
    // ForwardArrivesWithItsContentTypeAndDecodedChineseSubject checks.
    account.IncomingHost = "pop.example.com";
    account.EmailAddress = "me@example.com";
    account.RealName = "Me";
    return account;
}

// aiosmtpd on host:port, the given files in its folder first.
std::unique_ptr<TTestServer> StartSmtp(const std::string& host, int port, bool auth,
                                       const std::vector<TServerFile>& files = {})
{
    // files are placed in the server folder before it starts, as the STARTTLS test does with
    // ssl/key.pem and ssl/cert.pem; SMTP_HOST is set only around the constructor.
    std::vector<std::string> args = {std::to_string(port)};
    if (auth) {
        args.push_back(kUser);
        args.push_back(kPassword);
    }
    setenv("SMTP_HOST", host.c_str(), 1);
    auto server = std::make_unique<TTestServer>("smtp-aiosmtpd.sh", args, files);
    unsetenv("SMTP_HOST");
    return server;
}

std::string Stored(const TTestServer& server, int number)
{
    std::string name = std::to_string(number);
    // The path has no extension: callers add .eml for the content or .json for the envelope;
    // number 1 gives mail/000001.
    return server.Folder() + "mail/" + std::string(6 - name.size(), '0') + name;
}

bool HasMail(const TTestServer& server)
{
    // The first envelope exists once the server has accepted any message, since messages are
    // numbered from 1.
    return std::filesystem::exists(Stored(server, 1) + ".json");
}

class SmtpSending : public ::testing::Test {
protected:
    std::unique_ptr<TSmtpClient> Client()
    {
        // Each client shares the fixture's abort signal and waits at most 20 seconds to connect
        // and for each read.
        auto client = std::make_unique<TSmtpClient>(Abort);
        client->Connection().SetConnectTimeout(20000);
        client->Connection().SetReadTimeout(20000);
        return client;
    }

    TTempHome Home;
    TAbortSignal Abort;
};

} // namespace

TEST_F(SmtpSending, ForwardArrivesWithItsContentTypeAndDecodedChineseSubject)
{
    int port = FreePort();
    auto server = StartSmtp("127.0.0.1", port, false);
    ASSERT_TRUE(server->Started()) << server->Output();

    auto smtp = Client();
    ASSERT_TRUE(smtp->Connect("127.0.0.1", port, false)) << smtp->ErrorText();
    // A server started without credentials offers no login.
    EXPECT_FALSE(smtp->OffersLogin());
    TOutgoingMessage message = ComposeForward(StoredMessage(), Account(), "Bob <bob@example.org>", "carol@example.net", true);
    ASSERT_TRUE(smtp->Send(message)) << smtp->ErrorText();
    smtp->Quit();

    std::string received = ReadFileBytes(Stored(*server, 1) + ".eml");
    EXPECT_EQ(received, message.Data); // dot-stuffing undone by the server gives the bytes back
    TReceivedMessage parsed = ParseReceived(received);
    EXPECT_EQ(parsed.Subject, kChineseSubject);
    EXPECT_EQ(parsed.MimeType, "text/html");
    ASSERT_EQ(parsed.Parts.size(), 1u);
    EXPECT_EQ(parsed.Parts[0].Content, "<p>正文</p>\r\n.a line that starts with a dot\r\n..and two\r\n");
    std::string envelope = ReadFileBytes(Stored(*server, 1) + ".json");
    EXPECT_NE(envelope.find(R"("mail_from": "me@example.com")"), std::string::npos) << envelope;
    EXPECT_NE(envelope.find(R"("rcpt_tos": ["bob@example.org", "carol@example.net"])"), std::string::npos) << envelope;
    EXPECT_NE(envelope.find(R"("auth_login": null)"), std::string::npos) << envelope;
}

// 251 (not local, will forward) takes a recipient as 250 does.
TEST_F(SmtpSending, RecipientTakenForForwardingIsAccepted)
{
    int port = FreePort();
    // SMTP_FORWARD_DOMAIN is set only while the server starts; recipients of that domain get the
    // 251 reply named above.
    setenv("SMTP_FORWARD_DOMAIN", "example.net", 1);
    auto server = StartSmtp("127.0.0.1", port, false);
    unsetenv("SMTP_FORWARD_DOMAIN");
    ASSERT_TRUE(server->Started()) << server->Output();

    auto smtp = Client();
    ASSERT_TRUE(smtp->Connect("127.0.0.1", port, false)) << smtp->ErrorText();
    ASSERT_TRUE(smtp->Send(ComposeForward(StoredMessage(), Account(), "carol@example.net, bob@example.org", "", false)))
        << smtp->ErrorText();
    smtp->Quit();
    std::string envelope = ReadFileBytes(Stored(*server, 1) + ".json");
    EXPECT_NE(envelope.find(R"("rcpt_tos": ["carol@example.net", "bob@example.org"])"), std::string::npos) << envelope;
}

TEST_F(SmtpSending, LoginOnlyWithTheRightPasswordAndNothingSentAfterARefusal)
{
    int port = FreePort();
    auto server = StartSmtp("127.0.0.1", port, true);
    ASSERT_TRUE(server->Started()) << server->Output();
    struct Case {
        const char* Password;
        bool LoggedIn;
    };
    // The wrong password comes first, so the server is still empty when the right one sends, and
    // Stored(server, 1) then names that message.
    for (const Case& c : {Case{"wrong", false}, Case{kPassword, true}}) {
        auto smtp = Client();
        ASSERT_TRUE(smtp->Connect("127.0.0.1", port, false)) << smtp->ErrorText();
        EXPECT_TRUE(smtp->OffersLogin());
        EXPECT_EQ(smtp->Login(kUser, c.Password), c.LoggedIn);
        if (!c.LoggedIn) {
            EXPECT_EQ(smtp->Error(), TMailError::Reply);
            // The error text, converted from the code page, starts with the server's 535 reply and
            // never repeats the password.
            EXPECT_EQ(CodePageToUtf8(smtp->ErrorText()).rfind("服务器回复：535", 0), 0u) << smtp->ErrorText();
            EXPECT_EQ(smtp->ErrorText().find(c.Password), std::string::npos);
            smtp->Quit();
            EXPECT_FALSE(HasMail(*server));
            continue;
        }
        ASSERT_TRUE(smtp->Send(ComposeSpamReport(StoredMessage(), Account(), "report@example.net"))) << smtp->ErrorText();
        smtp->Quit();
        std::string envelope = ReadFileBytes(Stored(*server, 1) + ".json");
        EXPECT_NE(envelope.find(R"("auth_login": "sender")"), std::string::npos) << envelope;
    }
}

TEST_F(SmtpSending, StartTlsBeforeLoginWithTheCertificateChecked)
{
    const std::string key = Home("key.pem");
    const std::string certificate = Home("cert.pem");
    TRunResult made = RunProgram("/usr/bin/openssl",
                                 {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                                  "-days", "2", "-subj", "/CN=localhost", "-addext",
                                  "subjectAltName=DNS:localhost,IP:127.0.0.1", "-keyout", key, "-out", certificate});
    ASSERT_EQ(made.ExitCode, 0) << made.Err;
    int port = FreePort();
    auto server = StartSmtp("127.0.0.1", port, true,
                            {{"ssl/key.pem", ReadFileBytes(key)}, {"ssl/cert.pem", ReadFileBytes(certificate)}});
    ASSERT_TRUE(server->Started()) << server->Output();

    auto untrusted = Client();
    // Before the certificate is trusted, connecting with STARTTLS fails with a TLS error.
    EXPECT_FALSE(untrusted->Connect("127.0.0.1", port, true));
    EXPECT_EQ(untrusted->Error(), TMailError::Tls) << untrusted->ErrorText();

    std::filesystem::create_directories(Home(kCertificatesFolder));
    // Copying the certificate into the certificates folder of the temporary home makes the next
    // client accept it.
    std::filesystem::copy_file(certificate, Home(kCertificatesFolder) + "smtp.pem");
    auto smtp = Client();
    ASSERT_TRUE(smtp->Connect("127.0.0.1", port, true)) << smtp->ErrorText();
    EXPECT_TRUE(smtp->Connection().Encrypted());
    EXPECT_TRUE(smtp->OffersLogin()); // offered only once the connection is encrypted
    ASSERT_TRUE(smtp->Login(kUser, kPassword)) << smtp->ErrorText();
    ASSERT_TRUE(smtp->Send(ComposeSpamReport(StoredMessage(), Account(), "report@example.net"))) << smtp->ErrorText();
    smtp->Quit();
    EXPECT_TRUE(HasMail(*server));
}

TEST_F(SmtpSending, DirectDeliveryAsksTheNextDnsServerAndKeepsTheAnswerOrder)
{
    // 127.0.0.x needs no set-up: all of 127/8 is loopback. One port serves every address.
    int dnsPort = FreePort();
    int smtpPort = FreePort();
    TTestServer silent("dns-blackhole.sh", {"127.0.0.3", std::to_string(dnsPort)});
    ASSERT_TRUE(silent.Started()) << silent.Output();
    TTestServer dns("dns-dnsmasq.sh", {"127.0.0.2", std::to_string(dnsPort), "test.example",
                                       "20:mx20.test.example:127.0.0.20", "10:mx10.test.example:127.0.0.10"});
    ASSERT_TRUE(dns.Started()) << dns.Output();
    auto mx20 = StartSmtp("127.0.0.20", smtpPort, false);
    ASSERT_TRUE(mx20->Started()) << mx20->Output();
    auto mx10 = StartSmtp("127.0.0.10", smtpPort, false);
    ASSERT_TRUE(mx10->Started()) << mx10->Output();

    TKDMSMTPRelay relay(Abort);
    relay.Timeout = 1000;
    // Only the two user-defined servers are asked, silent one first, on the test's DNS port, and
    // exchangers are reached on smtpPort; Prepare comes before the first Send.
    relay.UseAutoDetectedDnsIp = false;
    relay.UseUserDefinedDnsIp = true;
    relay.UserDefinedDnsIp = {"127.0.0.3", "127.0.0.2"};
    relay.SetDnsPort(dnsPort);
    relay.SetSmtpPort(smtpPort);
    relay.Prepare();
    TOutgoingMessage message =
        ComposeForward(StoredMessage(), Account(), "user@test.example, other@second.example", "", false);
    relay.Send(message);

    // MailServers keeps the order of the DNS answer, 20 before 10, not the preference order;
    // sending stops at the first exchanger that accepts, with both recipients in one envelope.
    EXPECT_EQ(relay.MailServers(), (std::vector<std::string>{"mx20.test.example", "mx10.test.example"}));
    ASSERT_TRUE(HasMail(*mx20)); // preference 20 was listed first
    EXPECT_FALSE(HasMail(*mx10));
    std::string envelope = ReadFileBytes(Stored(*mx20, 1) + ".json");
    EXPECT_NE(envelope.find(R"("rcpt_tos": ["user@test.example", "other@second.example"])"), std::string::npos)
        << envelope;
    // Both recipients went to the exchanger found for the first one: second.example was never
    // asked for.
    EXPECT_EQ(ReadFileBytes(dns.Folder() + "dnsmasq.log").find("second.example"), std::string::npos);

    struct Case {
        const char* To;
        int SmtpPort;
        const char* Text;
    };
    // A domain dnsmasq has no exchangers for fails at the lookup; a known domain with a port
    // nobody listens on fails at the send. Each failure is a std::runtime_error whose text is in
    // the code page.
    const Case failures[] = {
        {"user@nomx.example", smtpPort, "不能通过DNS服务器解析Email地址。"},
        {"user@test.example", FreePort(), "不能发送邮件。"},
    };
    for (const Case& c : failures) {
        // SetSmtpPort changes the exchanger port between sends on the same relay.
        relay.SetSmtpPort(c.SmtpPort);
        try {
            relay.Send(ComposeForward(StoredMessage(), Account(), c.To, "", false));
            ADD_FAILURE() << c.To << ": sent";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(CodePageToUtf8(e.what()), c.Text);
        }
    }
}

// A name server of the system given by its IPv6 address is asked like any other.
TEST_F(SmtpSending, DirectDeliveryAsksAnIpv6NameServer)
{
    int dnsPort = FreePort();
    int smtpPort = FreePort();
    TTestServer dns("dns-dnsmasq.sh", {"::1", std::to_string(dnsPort), "six.example", "10:mx.six.example:127.0.0.30"});
    ASSERT_TRUE(dns.Started()) << dns.Output();
    auto mx = StartSmtp("127.0.0.30", smtpPort, false);
    ASSERT_TRUE(mx->Started()) << mx->Output();
    // The resolver file lists only ::1, and SystemDnsServers reads it into the relay's server
    // list.
    WriteFileBytes(Home("resolv.conf"), "nameserver ::1\n");

    TKDMSMTPRelay relay(Abort);
    relay.Timeout = 5000;
    relay.UseAutoDetectedDnsIp = false;
    relay.UseUserDefinedDnsIp = true;
    relay.UserDefinedDnsIp = SystemDnsServers(Home("resolv.conf"));
    relay.SetDnsPort(dnsPort);
    relay.SetSmtpPort(smtpPort);
    relay.Prepare();
    relay.Send(ComposeForward(StoredMessage(), Account(), "user@six.example", "", false));

    EXPECT_EQ(relay.MailServers(), std::vector<std::string>{"mx.six.example"});
    EXPECT_TRUE(HasMail(*mx));
}
