// Passwords in the desktop keyring: a real Secret Service (gnome-keyring on a private
// session bus, tests/servers/keyring-session.sh) with quorvix-cli against Dovecot.
#include "app/scrambler.h"
#include "app/string_table.h"
#include "platform/codec.h"
#include "test_server.h"

#include "support/cli_output.h"
#include "support/scoped_env.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

const char kPassword[] = "pa ss w0rd";
const char kProxyPassword[] = "proxy-pw-7";

// The password as a file that scrambles it holds it.
std::string Scrambled(const std::string& password)
{
    std::string bytes = password;
    ScrambleText(bytes.data(), kBuiltInScrambleKey, static_cast<int>(bytes.size()));
    return bytes;
}

std::string Hex(const std::string& bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string hex;
    for (unsigned char c : bytes)
        hex += {digits[c >> 4], digits[c & 15]};
    return hex;
}

std::size_t Count(const std::string& text, const std::string& what)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// Every password of an account and the proxy goes into the keyring and the files hold
// none; a new process checks the account without being given it; turning the setting
// off moves the passwords back into the files and out of the keyring.
TEST(Keyring, PasswordsLiveInTheKeyringAndMoveBackWhenTurnedOff)
{
    TTempHome home;
    const int port = FreePort();
    TTestServer server("pop3-dovecot.sh", {std::to_string(port), std::to_string(FreePort()), "alice", kPassword,
                                           Pop3TestMessage("0001.eml"), Pop3TestMessage("0002.eml")});
    ASSERT_TRUE(server.Started()) << server.Output();

    const std::string script =
        "cli=$1; home=$2; port=$3\n"
        "printf '%s\\n' \"$4\" | \"$cli\" --home \"$home\" account add --name Work --host 127.0.0.1 "
        "  --port \"$port\" --user alice --password-stdin --timeout 20 || echo add-failed\n"
        "printf '%s\\n' \"$5\" | \"$cli\" --home \"$home\" settings set ProxyPassword --stdin || echo proxy-failed\n"
        "cp \"$home/Data/Accounts.dat\" \"$home/accounts-keyring.dat\"\n"
        "cp \"$home/Data/Quorvix.ini\" \"$home/settings-keyring.ini\"\n"
        "echo \"in-keyring=$(secret-tool lookup item account/1/incoming)\"\n"
        "\"$cli\" --home \"$home\" check Work; echo \"check=$?\"\n"
        "\"$cli\" --home \"$home\" settings set PasswordsInKeyring 0; echo \"off=$?\"\n"
        "echo \"after=$(secret-tool lookup item account/1/incoming)$(secret-tool lookup item setting/ProxyPassword)\"\n"
        "\"$cli\" --home \"$home\" check Work; echo \"again=$?\"\n";
    TRunResult run = RunProgram(ServerScript("keyring-session.sh"),
                                {"/bin/sh", "-c", script, "sh", QUORVIX_CLI, home.Folder(), std::to_string(port),
                                 kPassword, kProxyPassword});
    const std::string all = run.Out + run.Err;
    EXPECT_TRUE(HasOutputLine(run.Out, std::string("in-keyring=") + kPassword)) << all;
    EXPECT_TRUE(HasOutputLine(run.Out, "check=0")) << all;
    EXPECT_TRUE(HasOutputLine(run.Out, "Work\t检查完毕。共检查到 2 封新邮件。")) << all;
    EXPECT_TRUE(HasOutputLine(run.Out, "off=0")) << all;
    EXPECT_TRUE(HasOutputLine(run.Out, "after=")) << "the keyring keeps no copy: " << all;
    EXPECT_TRUE(HasOutputLine(run.Out, "again=0")) << all;
    EXPECT_EQ(all.find("add-failed"), std::string::npos) << all;
    EXPECT_EQ(all.find("proxy-failed"), std::string::npos) << all;
    EXPECT_EQ(Count(run.Err, CodePageToUtf8(LoadNamedText("PasswordsInKeyring"))), 1u) << "told once: " << all;

    // While in the keyring, neither file holds the passwords in any form.
    const std::string accounts = ReadFileBytes(home("accounts-keyring.dat"));
    ASSERT_FALSE(accounts.empty());
    EXPECT_EQ(accounts.find(kPassword), std::string::npos);
    EXPECT_EQ(accounts.find(Scrambled(kPassword)), std::string::npos);
    const std::string settings = ReadFileBytes(home("settings-keyring.ini"));
    EXPECT_EQ(settings.find(Hex(Scrambled(kProxyPassword))), std::string::npos) << settings;
    EXPECT_NE(settings.find("ProxyPasswordInKeyring=1"), std::string::npos) << settings;

    // Back in the files, scrambled as before.
    EXPECT_NE(ReadFileBytes(home("Data/Accounts.dat")).find(Scrambled(kPassword)), std::string::npos);
    const std::string settingsAfter = ReadFileBytes(home("Data/Quorvix.ini"));
    EXPECT_NE(settingsAfter.find(Hex(Scrambled(kProxyPassword))), std::string::npos) << settingsAfter;
    EXPECT_EQ(settingsAfter.find("ProxyPasswordInKeyring"), std::string::npos) << settingsAfter;
}

// Without a Secret Service the passwords stay in the files, and that is said once.
TEST(Keyring, WithoutASecretServiceThePasswordsStayInTheFilesAndThatIsSaidOnce)
{
    TTempHome home;
    TScopedEnv bus("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + home("no-bus"));
    const std::string notice = CodePageToUtf8(LoadNamedText("PasswordsNoKeyring")) + "\n";
    for (const char* name : {"One", "Two"}) {
        TRunResult added = RunCli(home.Folder(), {"account", "add", "--name", name, "--host", "pop.example.com",
                                                  "--user", name, "--password-stdin"},
                                  std::string(kPassword) + "\n");
        ASSERT_EQ(added.ExitCode, 0) << added.Err;
        EXPECT_EQ(added.Err, std::string(name) == "One" ? notice : "") << name;
    }
    EXPECT_EQ(Count(ReadFileBytes(home("Data/Accounts.dat")), Scrambled(kPassword)), 2u);
}

} // namespace
