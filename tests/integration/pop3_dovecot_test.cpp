// The POP3 client and its transport against a real Dovecot on loopback.
#include "checking/abort_signal.h"
#include "checking/pop3_client.h"
#include "checking/trusted_certificates.h"
#include "platform/codec.h"
#include "test_server.h"

#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <unistd.h>

namespace {

const char kUser[] = "alice";
// The password holds spaces, so every login in these tests also checks that spaces survive.
const char kPassword[] = "pa ss w0rd";
// Three messages are loaded in this order; the third holds lines starting with a dot, one of them
// a lone dot.
const char* const kMessages[] = {"0001.eml", "0002.eml", "0027.eml"};

// What a POP3 server hands out for a stored file: every line ends in CR LF.
std::string AsServed(const std::string& path)
{
    // Inserts a CR before each LF not already after one: "a\nb\r\n" becomes "a\r\nb\r\n". Expected
    // texts and LIST sizes are compared against this form, not the bytes on disk.
    std::string bytes = ReadFileBytes(path);
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r'))
            out += '\r';
        out += bytes[i];
    }
    return out;
}

class Pop3Dovecot : public ::testing::Test {
protected:
    // Resetting Server first destroys any earlier server before new ports are taken. With
    // securePort 0 a free port is picked and the start is asserted; a fixed port leaves that check
    // to the caller, which may skip when the port is taken.
    void StartDovecot(int securePort = 0, const std::vector<TServerFile>& files = {})
    {
        Server = nullptr;
        Port = FreePort();
        SecurePort = securePort ? securePort : FreePort();
        // The script receives the plain port, the secure port, user and password, then the path of
        // each message in kMessages order.
        std::vector<std::string> args = {std::to_string(Port), std::to_string(SecurePort), kUser, kPassword};
        for (const char* m : kMessages)
            args.push_back(Pop3TestMessage(m));
        Server = std::make_unique<TTestServer>("pop3-dovecot.sh", args, files);
        if (securePort == 0) {
            ASSERT_TRUE(Server->Started()) << Server->Output();
        }
    }

    // Reads from Server, so it must follow StartDovecot. copy_file fails when dovecot.pem is
    // already there, so a second call needs the folder cleared first.
    void TrustServerCertificate()
    {
        std::filesystem::create_directories(Home(kCertificatesFolder));
        std::filesystem::copy_file(Server->Folder() + "ssl/cert.pem", Home(kCertificatesFolder) + "dovecot.pem");
    }

    // Each client shares the fixture's Abort signal and gets the same connect and read time-outs.
    std::unique_ptr<TPop3Client> Client()
    {
        auto client = std::make_unique<TPop3Client>(Abort);
        client->Connection().SetConnectTimeout(20000);
        client->Connection().SetReadTimeout(20000);
        return client;
    }

    TTempHome Home;
    TAbortSignal Abort;
    std::unique_ptr<TTestServer> Server;
    int Port = 0;
    int SecurePort = 0;
};

} // namespace

TEST_F(Pop3Dovecot, SessionWithEveryCommand)
{
    StartDovecot();
    auto pop3 = Client();
    ASSERT_TRUE(pop3->Connect("127.0.0.1", Port, false)) << pop3->ErrorText();
    // rfind with position 0 only matches at the start, so this checks that the greeting begins
    // with "+OK".
    EXPECT_EQ(pop3->Greeting().rfind("+OK", 0), 0u);
    ASSERT_TRUE(pop3->Login(kUser, kPassword, false)) << pop3->ErrorText();

    int count = -1;
    std::int64_t total = 0;
    ASSERT_TRUE(pop3->Stat(count, total));
    EXPECT_EQ(count, 3);

    std::vector<TUidlListEntry> listing;
    ASSERT_TRUE(pop3->UidlListing(listing)) << pop3->ErrorText();
    ASSERT_EQ(listing.size(), 3u);
    std::int64_t sum = 0;
    for (int n = 1; n <= 3; ++n) {
        const std::string expected = AsServed(Pop3TestMessage(kMessages[n - 1]));
        EXPECT_EQ(listing[n - 1].Number, n);
        EXPECT_FALSE(listing[n - 1].Uidl.empty());
        std::string uidl;
        ASSERT_TRUE(pop3->Uidl(n, uidl));
        EXPECT_EQ(uidl, listing[n - 1].Uidl);
        std::int64_t size = 0;
        ASSERT_TRUE(pop3->List(n, size));
        // The LIST size must equal the CRLF form of the stored file, as AsServed builds it.
        EXPECT_EQ(size, static_cast<std::int64_t>(expected.size()));
        sum += size;
        // Message 3 holds lines that start with a dot, one of them a lone dot.
        std::string text;
        ASSERT_TRUE(pop3->Retrieve(n, 1 << 20, text)) << pop3->ErrorText();
        EXPECT_EQ(text, expected) << "message " << n;

        std::string headers;
        ASSERT_TRUE(pop3->Top(n, 0, 1 << 20, headers));
        // TOP with 0 lines must give the header block through the blank line: the 4 added to the
        // found position keeps the final CRLF CRLF.
        EXPECT_EQ(headers, expected.substr(0, expected.find("\r\n\r\n") + 4));
        std::string firstLines;
        ASSERT_TRUE(pop3->Top(n, 2, 1 << 20, firstLines));
        // With 2 body lines the result must start with exactly the header block and run longer
        // than it.
        EXPECT_EQ(firstLines.rfind(headers, 0), 0u);
        EXPECT_GT(firstLines.size(), headers.size());
    }
    // The LIST sizes of all three messages must add up to the STAT total.
    EXPECT_EQ(sum, total);

    ASSERT_TRUE(pop3->Delete(2));
    std::string deleted;
    EXPECT_FALSE(pop3->Retrieve(2, 1 << 20, deleted));
    // After the deletion, RETR of message 2 is refused, but the session stays open for QUIT.
    EXPECT_EQ(pop3->Error(), TMailError::Reply); // -ERR keeps the session
    pop3->Quit();
    EXPECT_FALSE(pop3->Connected());

    // QUIT committed the deletion.
    auto again = Client();
    // A second session logs in with APOP and must see two messages.
    ASSERT_TRUE(again->Connect("127.0.0.1", Port, false));
    ASSERT_TRUE(again->Login(kUser, kPassword, true));
    ASSERT_TRUE(again->Stat(count, total));
    EXPECT_EQ(count, 2);
    again->Quit();
}

TEST_F(Pop3Dovecot, LoginRefusals)
{
    StartDovecot();
    struct Case {
        const char* User;
        const char* Password;
        bool Apop;
    };
    const Case cases[] = {
        {kUser, "wrong password", false},
        {kUser, "wrong password", true},
    };
    // Both the plain and the APOP login with a wrong password must fail as a server reply whose
    // converted text starts with the expected prefix and never includes the password.
    for (const auto& c : cases) {
        auto pop3 = Client();
        ASSERT_TRUE(pop3->Connect("127.0.0.1", Port, false));
        EXPECT_FALSE(pop3->Login(c.User, c.Password, c.Apop)) << c.User << " " << c.Apop;
        EXPECT_EQ(pop3->Error(), TMailError::Reply);
        EXPECT_EQ(CodePageToUtf8(pop3->ErrorText()).rfind("服务器回复：-ERR", 0), 0u) << pop3->ErrorText();
        EXPECT_EQ(pop3->ErrorText().find(c.Password), std::string::npos);
        pop3->Quit();
    }
}

TEST_F(Pop3Dovecot, ClosedPortIsAConnectionFailure)
{
    auto pop3 = Client();
    // No server was started here; a refused connection must fail as a Connect error and leave the
    // client disconnected.
    EXPECT_FALSE(pop3->Connect("127.0.0.1", FreePort(), false));
    EXPECT_EQ(pop3->Error(), TMailError::Connect);
    EXPECT_NE(CodePageToUtf8(pop3->ErrorText()).find("连接被拒绝"), std::string::npos) << pop3->ErrorText();
    EXPECT_FALSE(pop3->Connected());
}

TEST_F(Pop3Dovecot, TrustedTls)
{
    StartDovecot();
    TrustServerCertificate();
    // STLS upgrade on the plain port, by address and by name.
    for (const char* host : {"127.0.0.1", "localhost"}) {
        auto pop3 = Client();
        // The third argument asks for TLS on the plain port; reaching the server by name as well
        // as by address checks the certificate against both.
        ASSERT_TRUE(pop3->Connect(host, Port, true)) << host << ": " << pop3->ErrorText();
        EXPECT_TRUE(pop3->Connection().Encrypted());
        ASSERT_TRUE(pop3->Login(kUser, kPassword, false)) << pop3->ErrorText();
        int count = 0;
        std::int64_t size = 0;
        EXPECT_TRUE(pop3->Stat(count, size));
        EXPECT_EQ(count, 3);
        pop3->Quit();
    }
    // Implicit TLS on the POP3S port.
    TMailConnection connection(Abort);
    // Used directly, the connection to the secure port is encrypted before any line is read; the
    // greeting then comes over TLS.
    ASSERT_TRUE(connection.Connect("127.0.0.1", SecurePort, true)) << connection.ErrorText();
    EXPECT_TRUE(connection.Encrypted());
    std::string greeting;
    ASSERT_TRUE(connection.ReadLine(greeting));
    EXPECT_EQ(greeting.rfind("+OK", 0), 0u);
}

TEST_F(Pop3Dovecot, UntrustedCertificatesFailWithTheReason)
{
    struct Case {
        const char* CertificateName; // empty: the server's own self-signed one for localhost
        bool Trusted;
        const char* Reason;
    };
    const Case cases[] = {
        {"", false, "服务器证书是自签名的"},
        {"mail.example.org", true, "主机名与服务器地址不符"},
    };
    for (const auto& c : cases) {
        std::vector<TServerFile> files;
        // The first case keeps the server's own certificate; the second makes a certificate for a
        // different name with openssl and serves it in place of the server's own.
        if (*c.CertificateName) {
            const std::string key = Home("key.pem");
            const std::string certificate = Home("cert.pem");
            TRunResult made = RunProgram(
                "/usr/bin/openssl",
                {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-days", "2",
                 "-subj", std::string("/CN=") + c.CertificateName, "-addext",
                 std::string("subjectAltName=DNS:") + c.CertificateName, "-keyout", key, "-out", certificate});
            ASSERT_EQ(made.ExitCode, 0) << made.Err;
            files = {{"ssl/key.pem", ReadFileBytes(key)}, {"ssl/cert.pem", ReadFileBytes(certificate)}};
        }
        StartDovecot(0, files);
        // Clearing the folder keeps a certificate from the earlier case out of this one and lets
        // TrustServerCertificate copy again without finding a file already there.
        std::filesystem::remove_all(Home(kCertificatesFolder));
        if (c.Trusted)
            TrustServerCertificate();

        auto pop3 = Client();
        // The STLS upgrade on the plain port and implicit TLS on the secure port must both fail as
        // Tls errors naming the same reason.
        EXPECT_FALSE(pop3->Connect("127.0.0.1", Port, true));
        EXPECT_EQ(pop3->Error(), TMailError::Tls);
        EXPECT_NE(CodePageToUtf8(pop3->ErrorText()).find(c.Reason), std::string::npos) << pop3->ErrorText();
        EXPECT_FALSE(pop3->Connected());

        TMailConnection connection(Abort);
        EXPECT_FALSE(connection.Connect("127.0.0.1", SecurePort, true));
        EXPECT_EQ(connection.Error(), TMailError::Tls);
        EXPECT_NE(CodePageToUtf8(connection.ErrorText()).find(c.Reason), std::string::npos) << connection.ErrorText();
    }
}

TEST_F(Pop3Dovecot, ImplicitTlsOnPort995)
{
    // Port 995 is below 1024, so binding it needs root; without root the test is skipped.
    if (getuid() != 0)
        GTEST_SKIP() << "port 995 needs root";
    StartDovecot(995);
    // StartDovecot does not assert for a fixed port, so a server that did not start means the port
    // is taken, and the test is skipped.
    if (!Server->Started())
        GTEST_SKIP() << "port 995 is taken: " << Server->Output();
    TrustServerCertificate();
    auto pop3 = Client();
    ASSERT_TRUE(pop3->Connect("127.0.0.1", 995, true)) << pop3->ErrorText();
    EXPECT_TRUE(pop3->Connection().Encrypted());
    ASSERT_TRUE(pop3->Login(kUser, kPassword, true)) << pop3->ErrorText();
    pop3->Quit();
}
