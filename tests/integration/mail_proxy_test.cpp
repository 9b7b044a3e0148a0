// POP3 through each kind of SOCKS proxy, to a real Dovecot.
#include "checking/abort_signal.h"
#include "checking/pop3_client.h"
#include "checking/trusted_certificates.h"
#include "platform/codec.h"
#include "test_server.h"

#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <filesystem>

// The three servers start once and every case reuses them, while each case builds its own abort
// signal, client and proxy settings, so nothing set for one case carries into the next.
TEST(MailProxy, Pop3ThroughEverySocksVersion)
{
    TTempHome home;
    const int pop3Port = FreePort();
    // The POP3 server gets its plain port, a second free port, the account, its password and one
    // stored message, which is why each working case expects a STAT count of 1.
    TTestServer dovecot("pop3-dovecot.sh", {std::to_string(pop3Port), std::to_string(FreePort()), "carol", "c-pass",
                                            Pop3TestMessage("0002.eml")});
    ASSERT_TRUE(dovecot.Started()) << dovecot.Output();
    std::filesystem::create_directories(home(kCertificatesFolder));
    // The cases with Secure set expect the encrypted connection to succeed, and that rests on this
    // copy of the server's certificate into the home's certificate folder, made before any case
    // runs.
    std::filesystem::copy_file(dovecot.Folder() + "ssl/cert.pem", home(kCertificatesFolder) + "dovecot.pem");
    const int sshSocksPort = FreePort();
    // This SOCKS server gets no user or password, and every case that points at it runs without
    // authentication, across SOCKS 4, 4A and 5.
    TTestServer ssh("socks-ssh.sh", {std::to_string(sshSocksPort), std::to_string(FreePort())});
    ASSERT_TRUE(ssh.Started()) << ssh.Output();
    const int microPort = FreePort();
    // This SOCKS server gets a user and password; the cases against it with a wrong password or
    // with Authentication off expect the connection to fail.
    TTestServer micro("socks-microsocks.sh", {std::to_string(microPort), "suser", "spass"});
    ASSERT_TRUE(micro.Started()) << micro.Output();

    struct Case {
        int Type;
        int ProxyPort;
        const char* Host; // a name is resolved by the proxy, except with SOCKS 4
        bool Secure;
        bool Authentication;
        const char* User;
        const char* Password;
        const char* Failure; // part of the error text, or empty when the session works
    };
    // Each working case varies proxy type, host form and TLS; the last three cases must fail, the
    // type 7 one because no proxy type has that value.
    const Case cases[] = {
        {TMailProxy::Socks4, sshSocksPort, "127.0.0.1", false, false, "", "", ""},
        {TMailProxy::Socks4, sshSocksPort, "localhost", false, false, "", "", ""},
        {TMailProxy::Socks4A, sshSocksPort, "localhost", false, false, "", "", ""},
        {TMailProxy::Socks4A, sshSocksPort, "localhost", true, false, "", "", ""},
        {TMailProxy::Socks5, sshSocksPort, "localhost", false, false, "", "", ""},
        {TMailProxy::Socks5, sshSocksPort, "127.0.0.1", true, false, "", "", ""},
        {TMailProxy::Socks5, microPort, "127.0.0.1", false, true, "suser", "spass", ""},
        {TMailProxy::Socks5, microPort, "localhost", true, true, "suser", "spass", ""},
        {TMailProxy::Socks5, microPort, "127.0.0.1", false, true, "suser", "wrong", "代理拒绝了用户名或密码"},
        {TMailProxy::Socks5, microPort, "127.0.0.1", false, false, "", "", "代理不接受任何可用的验证方式"},
        {7, microPort, "127.0.0.1", false, false, "", "", "未知的邮件代理类型 7"},
    };
    for (const auto& c : cases) {
        // The trace joins type, proxy port, host, the TLS mark and the credentials, so a failing
        // case can be told apart from the others sharing the loop.
        SCOPED_TRACE(std::to_string(c.Type) + " " + std::to_string(c.ProxyPort) + " " + c.Host +
                     (c.Secure ? " TLS " : " ") + c.User + " " + c.Password);
        TAbortSignal abort;
        TPop3Client pop3(abort);
        TMailProxy proxy;
        proxy.Type = c.Type;
        // The proxy itself is always reached by address; only the target host varies, so the
        // "localhost" cases exercise name handling through each proxy type.
        proxy.Host = "127.0.0.1";
        proxy.Port = c.ProxyPort;
        proxy.Authentication = c.Authentication;
        proxy.Username = c.User;
        proxy.Password = c.Password;
        pop3.Connection().SetProxy(proxy);
        pop3.Connection().SetConnectTimeout(20000);
        pop3.Connection().SetReadTimeout(20000);
        // The POP3 port is the server's real port; the connection must reach it through the proxy
        // set just above.
        bool connected = pop3.Connect(c.Host, pop3Port, c.Secure);
        // A non-empty Failure marks a refusal: the connect must fail as a Connect error whose
        // converted text holds the expected fragment, and the case ends there without a login.
        if (*c.Failure) {
            EXPECT_FALSE(connected);
            EXPECT_EQ(pop3.Error(), TMailError::Connect);
            EXPECT_NE(CodePageToUtf8(pop3.ErrorText()).find(c.Failure), std::string::npos) << pop3.ErrorText();
            // Even when the proxy rejects the password, the error text must not contain the proxy
            // password.
            EXPECT_EQ(pop3.ErrorText().find("spass"), std::string::npos);
            continue;
        }
        ASSERT_TRUE(connected) << pop3.ErrorText();
        // Encryption must match the request exactly, so a TLS case that ended up unencrypted fails
        // here.
        EXPECT_EQ(pop3.Connection().Encrypted(), c.Secure);
        // The third argument asks for APOP, as in the refusal cases of the POP3 tests.
        ASSERT_TRUE(pop3.Login("carol", "c-pass", true)) << pop3.ErrorText();
        int count = 0;
        std::int64_t size = 0;
        EXPECT_TRUE(pop3.Stat(count, size));
        EXPECT_EQ(count, 1);
        pop3.Quit();
    }
}
