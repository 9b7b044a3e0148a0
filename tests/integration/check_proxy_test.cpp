// quorvix-cli check against Dovecot through each kind of SOCKS proxy of the settings.
#include "test_server.h"

#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

// Runs the CLI's check against one Dovecot server through SOCKS proxies of each kind the settings
// offer. Dovecot and both proxies are started once and shared by every case. Each case gets a
// fresh home, adds the account, writes the proxy settings, checks, then lists the account's
// messages. A working case must report and list three messages; the failing one must exit 1, flag
// the account with "!", store nothing and never print the password.
const char* const kMessages[] = {"0001.eml", "0002.eml", "0027.eml"};

// Counts what getline yields, so a last line without a newline still counts and empty text gives
// 0; "a\nb\n" gives 2.
int LineCount(const std::string& text)
{
    int count = 0;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        ++count;
    return count;
}

} // namespace

TEST(CheckProxy, CheckThroughEverySocksVersion)
{
    const int pop3Port = FreePort();
    // Dovecot takes the POP3 port, a second free port, the user, the password and then the message
    // files.
    std::vector<std::string> dovecotArgs = {std::to_string(pop3Port), std::to_string(FreePort()), "dave", "d-pass"};
    for (const char* m : kMessages)
        dovecotArgs.push_back(Pop3TestMessage(m));
    TTestServer dovecot("pop3-dovecot.sh", dovecotArgs);
    ASSERT_TRUE(dovecot.Started()) << dovecot.Output();
    const int sshSocksPort = FreePort();
    TTestServer ssh("socks-ssh.sh", {std::to_string(sshSocksPort), std::to_string(FreePort())});
    ASSERT_TRUE(ssh.Started()) << ssh.Output();
    const int microPort = FreePort();
    TTestServer micro("socks-microsocks.sh", {std::to_string(microPort), "suser", "s pass"});
    ASSERT_TRUE(micro.Started()) << micro.Output();

    struct {
        const char* Type; // MailProxyType: 1 SOCKS 4, 2 SOCKS 4A, 3 SOCKS 5
        int ProxyPort;
        const char* Host; // the account's server; SOCKS 4A and 5 let the proxy resolve a name
        const char* User; // empty: no authentication
        const char* Password;
        bool Works;
    } cases[] = {
        {"1", sshSocksPort, "127.0.0.1", "", "", true},
        {"2", sshSocksPort, "localhost", "", "", true},
        {"3", sshSocksPort, "localhost", "", "", true},
        {"3", microPort, "127.0.0.1", "suser", "s pass", true},
        {"3", microPort, "127.0.0.1", "suser", "wrong pass", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Type) + " " + std::to_string(c.ProxyPort) + " " + c.Host + " " + c.User);
        // A fresh home per case, so no settings or stored messages from an earlier case carry
        // over.
        TTempHome home;
        auto run = [&](const std::vector<std::string>& args, const std::string& input = "") {
            return RunCli(home.Folder(), args, input);
        };
        ASSERT_EQ(run({"init"}).ExitCode, 0);
        TRunResult added = run({"account", "add", "--name", "Work", "--host", c.Host, "--port", std::to_string(pop3Port),
                                "--user", "dave", "--password-stdin", "--timeout", "20", "--read-mode", "2"},
                               "d-pass\n");
        ASSERT_EQ(added.ExitCode, 0) << added.Err;
        // Authentication is turned on only when the case names a user, so the three SOCKS 4 and 4A
        // cases go without it.
        const std::vector<std::pair<std::string, std::string>> settings = {
            {"MailProxyType", c.Type},
            {"MailProxyServer", "127.0.0.1"},
            {"MailProxyPort", std::to_string(c.ProxyPort)},
            {"MailProxyAuthentication", *c.User ? "1" : "0"},
            {"MailProxyUsername", c.User},
        };
        for (const auto& [key, value] : settings)
            ASSERT_EQ(run({"settings", "set", key, value}).ExitCode, 0) << key;
        // The password is given through stdin; an empty one still sends its newline.
        ASSERT_EQ(run({"settings", "set", "MailProxyPassword", "--stdin"}, std::string(c.Password) + "\n").ExitCode, 0);

        TRunResult check = run({"check"});
        std::string messages = run({"messages", "list", "--account", "Work"}).Out;
        if (c.Works) {
            EXPECT_EQ(check.ExitCode, 0) << check.Out << check.Err;
            EXPECT_NE(check.Out.find("Work\t帐户中有 3 封邮件。\n"), std::string::npos) << check.Out;
            EXPECT_EQ(LineCount(messages), 3) << messages;
        } else {
            EXPECT_EQ(check.ExitCode, 1) << check.Out << check.Err;
            EXPECT_NE(check.Out.find("Work\t!"), std::string::npos) << check.Out;
            // The wrong password must show in neither output stream.
            EXPECT_EQ((check.Out + check.Err).find(c.Password), std::string::npos);
            EXPECT_EQ(messages, "");
        }
    }
}
