// quorvix-cli check against Dovecot and the scripted POP3 server: what a check stores,
// kills, prints and leaves for the next check.
#include "checking/abort_signal.h"
#include "checking/pop3_client.h"
#include "storage/inbox_file.h"
#include "storage/uidl_file.h"
#include "test_server.h"

#include "support/cli_output.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <QString>

#include <algorithm>
#include <memory>

namespace {

const char kUser[] = "alice";
// It contains spaces, and AddAccount hands it over on standard input through --password-stdin,
// followed by a newline, not as an argument.
const char kPassword[] = "pa ss w0rd";
const char kAccount[] = "Work";
const char kKilledSender[] = "jbshvnthwigaf"; // the sender of 0027.eml, the third message
// StartDovecot takes message i from kMessages[i % 3], so every third message is 0027.eml, the
// killed sender's.
const char* const kMessages[] = {"0001.eml", "0002.eml", "0027.eml"};

// Each test works in its own temporary home, set up by the CLI's init in SetUp. Server is the POP3
// server that Port points at, and AccountId is the id printed when the account was added.
class CheckCommand : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(Run({"init"}).ExitCode, 0); }

    // Runs the CLI with this test's home; input goes to its standard input.
    TRunResult Run(const std::vector<std::string>& args, const std::string& input = "") const
    {
        return RunCli(Home.Folder(), args, input);
    }

    void AddAccount(int port, const std::string& user, const std::string& password,
                    const std::vector<std::string>& extra = {})
    {
        std::vector<std::string> args = {"account",         "add",  "--name", kAccount, "--host", "127.0.0.1",
                                         "--port",          std::to_string(port), "--user", user,
                                         "--password-stdin", "--timeout", "20"};
        // Extra options such as --read-mode or --tls follow the fixed ones.
        args.insert(args.end(), extra.begin(), extra.end());
        TRunResult added = Run(args, password + "\n");
        ASSERT_EQ(added.ExitCode, 0) << added.Err;
        // account add prints the new id at the start of its output; std::stoi throws if the output
        // does not begin with a number.
        AccountId = std::stoi(added.Out);
    }

    void AddKillRule()
    {
        // A From rule for kKilledSender with action 3; in the tests below, the messages it matches
        // end up killed, in folder 2.
        TRunResult added = Run({"filters", "add", "--type", "4", "--field", "From", "--condition", "1", "--value",
                                kKilledSender, "--action", "3"});
        ASSERT_EQ(added.ExitCode, 0) << added.Err;
    }

    // The three messages once each, or count messages made of them in turn.
    void StartDovecot(int count = 3)
    {
        Port = FreePort();
        // The first of the two free ports, kept in Port, is the one the account connects to.
        std::vector<std::string> args = {std::to_string(Port), std::to_string(FreePort()), kUser, kPassword};
        for (int i = 0; i < count; ++i)
            args.push_back(Pop3TestMessage(kMessages[i % 3]));
        Server = std::make_unique<TTestServer>("pop3-dovecot.sh", args);
        ASSERT_TRUE(Server->Started()) << Server->Output();
    }

    // rules: the scripted server's rules array.
    void StartScripted(const std::string& rules)
    {
        std::string messages;
        for (const char* m : kMessages)
            messages += std::string(messages.empty() ? "" : ", ") + "\"" + Pop3TestMessage(m) + "\"";
        // The scripted server's login is bob / secret, which is why the tests that use it add the
        // account with those.
        WriteFileBytes(Home("pop3.json"), "{\"user\": \"bob\", \"password\": \"secret\", \"messages\": [" + messages +
                                              "], \"rules\": " + rules + "}");
        Port = FreePort();
        Server = std::make_unique<TTestServer>("pop3-scripted.sh",
                                               std::vector<std::string>{std::to_string(Port), Home("pop3.json")});
        ASSERT_TRUE(Server->Started()) << Server->Output();
    }

    // The messages of the account as `messages list` prints them.
    std::vector<std::vector<std::string>> Messages() const
    {
        // One row per message, split into fields. The tests read field 2 as its folder, 3 as its
        // flags, 5 as its UIDL and 10 as text that holds the sender.
        return OutputRows(Run({"messages", "list", "--account", kAccount}).Out);
    }

    std::vector<std::string> UidlEntries() const
    {
        // Walks the UIDL file from First until AtEnd, keeping only valid records, in file order;
        // the tests compare this order with the order that messages list prints.
        std::vector<std::string> uidls;
        TUidlFile file(AccountId);
        TUidlRecord record;
        file.First();
        while (!file.AtEnd()) {
            file.ReadNext(record);
            if (record.IsValid())
                uidls.push_back(record.Uidl);
            file.GoToNext();
        }
        file.EndScan();
        return uidls;
    }

    // An account's status line is its name, a tab and the text; lines about the whole run start
    // with * instead.
    std::string Status(const std::string& text) const { return std::string(kAccount) + "\t" + text; }

    TTempHome Home;
    std::unique_ptr<TTestServer> Server;
    int Port = 0;
    int AccountId = 0;
};

TEST_F(CheckCommand, FirstCheckStoresAndKillsThenSecondFindsNothingNew)
{
    StartDovecot();
    AddAccount(Port, kUser, kPassword, {"--read-mode", "3"});
    AddKillRule();

    TRunResult first = Run({"check"});
    EXPECT_EQ(first.ExitCode, 0) << first.Out << first.Err;
    EXPECT_TRUE(HasOutputLine(first.Out, "*\t开始检查 Work ...")) << first.Out;
    EXPECT_TRUE(HasOutputLine(first.Out, Status("帐户中有 3 封邮件。"))) << first.Out;
    EXPECT_TRUE(HasOutputLine(first.Out, Status("检查完毕。共检查到 2 封新邮件。共杀除了 1 封邮件。"))) << first.Out;
    EXPECT_TRUE(HasOutputLine(first.Out, "*\t检查 Work 完毕。共检查到 2 封新邮件。共杀除了 1 封邮件。")) << first.Out;
    EXPECT_EQ(OutputRows(first.Out).back().at(0), "=");

    // Folder and flags as the classification decided; every stored message has its UIDL.
    auto messages = Messages();
    ASSERT_EQ(messages.size(), 3u);
    std::vector<std::string> storedUidls;
    std::string killedUidl;
    for (const auto& m : messages) {
        ASSERT_GE(m.size(), 10u);
        storedUidls.push_back(m[5]);
        // A message whose field 10 names kKilledSender counts as killed and must be in folder 2
        // with flags 4; every other message is in folder 0 with flags 0.
        const bool killed = m.size() > 10 && m[10].find(kKilledSender) != std::string::npos;
        EXPECT_EQ(m[2], killed ? "2" : "0") << m[6];
        EXPECT_EQ(m[3], killed ? "4" : "0") << m[6];
        if (killed)
            killedUidl = m[5];
    }
    ASSERT_FALSE(killedUidl.empty());
    // There is one UIDL entry per stored message, in the same order, and no other.
    EXPECT_EQ(UidlEntries(), storedUidls);

    // The killed message is gone from the server.
    TAbortSignal abort;
    // A POP3 session of its own checks the server: two of the three messages remain, and the
    // killed UIDL is not among them.
    TPop3Client pop3(abort);
    ASSERT_TRUE(pop3.Connect("127.0.0.1", Port, false)) << pop3.ErrorText();
    ASSERT_TRUE(pop3.Login(kUser, kPassword, false)) << pop3.ErrorText();
    std::vector<TUidlListEntry> listing;
    ASSERT_TRUE(pop3.UidlListing(listing));
    ASSERT_EQ(listing.size(), 2u);
    for (const auto& entry : listing)
        EXPECT_NE(entry.Uidl, killedUidl);
    pop3.Quit();

    // Naming the account, the second check finds nothing new and stores nothing more.
    TRunResult second = Run({"check", kAccount});
    EXPECT_EQ(second.ExitCode, 0) << second.Out << second.Err;
    EXPECT_TRUE(HasOutputLine(second.Out, Status("检查完毕。没有发现新邮件。"))) << second.Out;
    EXPECT_EQ(Messages().size(), 3u);
}

// New messages reach the inbox in groups: with more than a group's worth, and kills in
// every group, each message is stored once, in the order its UIDL entry was written,
// and the counts of the inbox, the summary and the rule's hits agree.
TEST_F(CheckCommand, ManyMessagesAreStoredOnceEachWithTheirCounts)
{
    // With 150 messages, i % 3 == 2 gives 50 from 0027.eml, all killed, and the other 100 are the
    // new ones in the summary.
    StartDovecot(150);
    AddAccount(Port, kUser, kPassword, {"--read-mode", "2"});
    AddKillRule();

    TRunResult first = Run({"check"});
    EXPECT_EQ(first.ExitCode, 0) << first.Out << first.Err;
    EXPECT_TRUE(HasOutputLine(first.Out, Status("检查完毕。共检查到 100 封新邮件。共杀除了 50 封邮件。"))) << first.Out;

    auto messages = Messages();
    ASSERT_EQ(messages.size(), 150u);
    std::vector<std::string> storedUidls;
    int killed = 0;
    for (const auto& m : messages) {
        ASSERT_GE(m.size(), 10u);
        storedUidls.push_back(m[5]);
        killed += m[2] == "2";
    }
    EXPECT_EQ(killed, 50);
    EXPECT_EQ(UidlEntries(), storedUidls);
    std::vector<std::string> unique = storedUidls;
    std::sort(unique.begin(), unique.end());
    // After sorting, std::unique returns the end only when no two UIDLs are equal, so no message
    // was stored twice.
    EXPECT_EQ(std::unique(unique.begin(), unique.end()), unique.end());
    {
        TInboxFile inbox(AccountId);
        TFolderCounts totals{}, unread{};
        inbox.ReadFolderCounts(totals, unread);
        // The counts are 100 new and 50 killed, matching the summary, with none in the middle
        // count; unread equals the totals, so every record is unread.
        EXPECT_EQ(totals, (TFolderCounts{100, 0, 50}));
        EXPECT_EQ(unread, (TFolderCounts{100, 0, 50}));
        EXPECT_EQ(inbox.ReadRecordCount(), 150u);
    }
    const auto rules = OutputRows(Run({"filters", "list"}).Out);
    ASSERT_EQ(rules.size(), 1u);
    // Column 7 of the rule's row holds its hits: one for each killed message.
    EXPECT_EQ(rules[0].at(7), "50");

    TRunResult second = Run({"check", kAccount});
    EXPECT_TRUE(HasOutputLine(second.Out, Status("检查完毕。没有发现新邮件。"))) << second.Out;
    EXPECT_EQ(Messages().size(), 150u);
}

// The TLS library is loaded by a session that uses TLS, not by every check: it is
// most of what a plain check would hold in memory beyond its messages.
TEST_F(CheckCommand, APlainSessionLoadsNoTlsLibrary)
{
    StartScripted("[]");
    AddAccount(Port, "bob", "secret");
    // strace -f follows child processes as well and writes every openat to opened.log. Inbox1.dat
    // in the log shows that it covers the check, and no libssl means the TLS library was never
    // opened.
    TRunResult traced = RunProgram("/usr/bin/strace", {"-f", "-qq", "-e", "trace=openat", "-o", Home("opened.log"),
                                                       QUORVIX_CLI, "--home", Home.Folder(), "check"});
    EXPECT_EQ(traced.ExitCode, 0) << traced.Out << traced.Err;
    const std::string opened = ReadFileBytes(Home("opened.log"));
    EXPECT_NE(opened.find("Inbox1.dat"), std::string::npos) << opened;
    EXPECT_EQ(opened.find("libssl"), std::string::npos);
    EXPECT_EQ(Messages().size(), 3u);
}

TEST_F(CheckCommand, FailuresToConnectOrLogIn)
{
    enum TServer { None, Plain, Secure };
    struct {
        const char* Name;
        TServer Server;
        const char* Password;
        const char* StatusText;
        const char* LogText;
        const char* Reason; // in a red status line before the summary
    } cases[] = {
        {"wrong password", Plain, "wrong", "!登录失败。请检查帐户用户名和密码。",
         "*\t登录 Work 失败。请检查帐户用户名和密码。", nullptr},
        {"closed port", None, kPassword, "!连接失败。", "*\t连接 Work 失败。", nullptr},
        {"untrusted certificate", Secure, kPassword, "!连接失败。", "*\t连接 Work 失败。", "服务器证书"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Dropping the previous case's server and account lets each case add the account again
        // under the same name. The remove's result is ignored, since the first case has no account
        // to remove.
        Server = nullptr;
        Run({"account", "remove", kAccount});
        // None takes a fresh free port that no server listens on, so the connection is refused.
        if (c.Server == None)
            Port = FreePort();
        else
            StartDovecot();
        // STLS: implicit TLS is for port 995 only.
        AddAccount(Port, kUser, c.Password, c.Server == Secure ? std::vector<std::string>{"--tls"}
                                                               : std::vector<std::string>{});
        TRunResult run = Run({"check"});
        EXPECT_EQ(run.ExitCode, 1);
        EXPECT_TRUE(HasOutputLine(run.Out, Status(c.StatusText))) << run.Out;
        EXPECT_TRUE(HasOutputLine(run.Out, c.LogText)) << run.Out;
        if (c.Reason) {
            bool shown = false;
            // Looks for a status row of the account in red (text starting with !) that contains
            // the reason, ignoring case.
            for (const auto& row : OutputRows(run.Out))
                shown = shown || (row.size() == 2 && row[0] == kAccount && row[1].rfind("!", 0) == 0 &&
                                  QString::fromStdString(row[1]).contains(c.Reason, Qt::CaseInsensitive));
            EXPECT_TRUE(shown) << run.Out;
        }
        EXPECT_TRUE(Messages().empty());
    }
}

// Ctrl-C twice while the server keeps silent: the read is cut short, the check stops
// before the next message, tears down and says it was cancelled; nothing is stored.
// Two signals sent at once may arrive as one; the pause keeps them two Ctrl-Cs.
TEST_F(CheckCommand, InterruptCancelsTheRunningCheck)
{
    // RETR 3 gets no answer, so the check waits in that read while the signals arrive.
    StartScripted(R"([{"command": "RETR 3", "action": "silent"}])");
    AddAccount(Port, "bob", "secret", {"--read-mode", "3"});

    // $0, $1 and $2 are the CLI, the home and the server's command log. The loop waits until the
    // log shows RETR 3 or the check has ended; then two SIGINTs go out a second apart, and the
    // check's exit status is printed.
    const std::string script = "\"$0\" --home \"$1\" check & pid=$!; "
                               "until grep -q '^RETR 3$' \"$2\" 2>/dev/null || ! kill -0 $pid; do sleep 0.1; done; "
                               "kill -INT $pid; sleep 1; kill -INT $pid; wait $pid; echo \"exit=$?\"";
    TRunResult run = RunProgram("/bin/sh", {"-c", script, QUORVIX_CLI, Home.Folder(), Home("commands.log")});
    EXPECT_TRUE(HasOutputLine(run.Out, Status("!用户取消检查。没有发现新邮件。"))) << run.Out << run.Err;
    EXPECT_TRUE(HasOutputLine(run.Out, "*\t用户取消检查 Work。没有发现新邮件。")) << run.Out;
    EXPECT_TRUE(HasOutputLine(run.Out, "exit=1")) << run.Out;
    // The check was cancelled before storing anything: there are no UIDL entries and no messages.
    EXPECT_TRUE(UidlEntries().empty());
    EXPECT_TRUE(Messages().empty());
}

TEST_F(CheckCommand, FailedReadLeavesNoUidlSoTheNextCheckReadsItAgain)
{
    // Only the first RETR 2 fails, so the next check can read it.
    StartScripted(R"([{"command": "RETR 2", "action": "err", "times": 1}])");
    AddAccount(Port, "bob", "secret", {"--read-mode", "3"});

    TRunResult first = Run({"check"});
    EXPECT_EQ(first.ExitCode, 1);
    EXPECT_TRUE(HasOutputLine(first.Out, Status("!读取第 2 封邮件信息失败。"))) << first.Out;
    EXPECT_TRUE(HasOutputLine(first.Out, Status("!检查完毕，出现错误。共检查到 2 封新邮件。"))) << first.Out;
    // Messages 1 and 3 got their UIDL entries, but message 2 has none, so the second check takes
    // it as new and reads it.
    EXPECT_EQ(UidlEntries().size(), 2u);

    TRunResult second = Run({"check"});
    EXPECT_EQ(second.ExitCode, 0) << second.Out;
    EXPECT_TRUE(HasOutputLine(second.Out, Status("检查完毕。共检查到 1 封新邮件。"))) << second.Out;
    EXPECT_EQ(UidlEntries().size(), 3u);
    EXPECT_EQ(Messages().size(), 3u);
}

TEST_F(CheckCommand, KillThatFailsThenSucceedsInTheRekillPassCountsAsKilled)
{
    // Only the first DELE 3 fails. Message 3 is 0027.eml, the sender the kill rule matches, so the
    // rekill pass of the same run can delete it.
    StartScripted(R"([{"command": "DELE 3", "action": "err", "times": 1}])");
    AddAccount(Port, "bob", "secret", {"--read-mode", "3"});
    AddKillRule();

    TRunResult run = Run({"check"});
    // The failure that the rekill pass recovered does not make the run fail.
    EXPECT_EQ(run.ExitCode, 0) << run.Out;
    EXPECT_TRUE(HasOutputLine(run.Out, Status("!杀除第 3 封邮件失败。"))) << run.Out;
    EXPECT_TRUE(HasOutputLine(run.Out, Status("重新杀除第 3 封邮件成功。"))) << run.Out;
    EXPECT_TRUE(HasOutputLine(run.Out, Status("检查完毕。共检查到 2 封新邮件。共杀除了 1 封邮件。"))) << run.Out;

    int killed = 0;
    for (const auto& m : Messages())
        killed += m.at(2) == "2";
    EXPECT_EQ(killed, 1);
    // The server no longer has it: the next check finds nothing at all to do.
    TRunResult second = Run({"check"});
    // Two messages remain on the server because the third was deleted in the rekill pass.
    EXPECT_TRUE(HasOutputLine(second.Out, Status("帐户中有 2 封邮件。"))) << second.Out;
}

} // namespace
