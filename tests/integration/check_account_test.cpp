// The check thread run in this process against the scripted POP3 server, with a host
// that records what it is asked: the end-of-thread handler's sounds, programs and
// new-mail prompt, which the command line does not show.
#include "checking/check_account.h"
#include "checking/check_batch_settings.h"
#include "checking/check_host.h"
#include "platform/codec.h"
#include "storage/accounts_file.h"
#include "storage/inbox_file.h"
#include "storage/uidl_file.h"
#include "test_server.h"

#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>

#include <algorithm>
#include <iterator>
#include <map>
#include <memory>

namespace {

class TRecordingHost : public TCheckHost {
public:
    void ShowStatus(std::int32_t, const std::string& text, bool error) override
    {
        Statuses.push_back((error ? "!" : "") + CodePageToUtf8(text));
    }
    void WriteLog(const std::string&, bool) override {}
    void AccountStarted(std::int32_t) override {}
    void StoreNewMessages(TInboxFile& inbox, std::span<TMessageRecord> messages) override
    {
        for (TMessageRecord& message : messages)
            inbox.Append(message);
    }
    void MarkKilled(TInboxFile& inbox, std::int64_t position) override { inbox.SetStatusAt(kKilledFolder, position); }
    void RemoveMessage(TInboxFile& inbox, std::int64_t position) override { inbox.DeleteMessageAt(position); }
    void AddFlags(TInboxFile&, std::int64_t, std::uint16_t) override {}
    bool NewMailPromptAllowed() const override { return true; }
    bool NewMailPromptOpen() const override { return true; }
    bool HiddenInTray() const override { return false; }
    void AddNewMailPromptLine(const std::string& text) override { PromptLines.push_back(CodePageToUtf8(text)); }
    void CheckEnded(std::int32_t, const TCheckAccountResults& results) override
    {
        Results = results;
        Loop.quit();
    }

    std::vector<std::string> Statuses;
    std::vector<std::string> PromptLines;
    TCheckAccountResults Results;
    QEventLoop Loop;
};

} // namespace

class CheckAccount : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(RunCli(Home.Folder(), {"init"}).ExitCode, 0);
        WriteFileBytes(Home("pop3.json"), "{\"user\": \"bob\", \"password\": \"secret\", \"messages\": [\"" +
                                              Pop3TestMessage("0001.eml") + "\", \"" + Pop3TestMessage("0002.eml") +
                                              "\", \"" + Pop3TestMessage("0027.eml") + "\"], \"rules\": " +
                                              ServerRules + "}");
        const int port = FreePort();
        Server = std::make_unique<TTestServer>("pop3-scripted.sh",
                                               std::vector<std::string>{std::to_string(port), Home("pop3.json")});
        ASSERT_TRUE(Server->Started()) << Server->Output();
        Account.InitFromDefaults();
        Account.AccountName = "Work";
        Account.IncomingHost = "127.0.0.1";
        Account.IncomingPort = port;
        Account.IncomingUserName = "bob";
        Account.IncomingPassword = "secret";
        Account.General.ReadMode = 3;
        Account.General.Timeout = 20;
    }

    void AddRule(const std::string& sender, const std::string& action)
    {
        ASSERT_EQ(RunCli(Home.Folder(), {"filters", "add", "--type", "4", "--field", "From", "--condition", "1",
                                         "--value", sender, "--action", action})
                      .ExitCode,
                  0);
    }

    // Runs one check of the account to its end on this thread's event loop.
    void Check(const TCheckAccountParas& request)
    {
        Host = std::make_unique<TRecordingHost>();
        const TCheckBatchSettings batch = CheckBatchSettingsFromSettings();
        auto* check = new TCheckAccount(*Host, batch, request);
        check->start();
        Host->Loop.exec();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Folder of each live record of the inbox file, by UIDL.
    std::map<std::string, int> Folders()
    {
        std::map<std::string, int> folders;
        TInboxFile inbox(Account.Id);
        TMessageRecord m;
        inbox.ResetView();
        while (!inbox.AtEnd()) {
            inbox.ReadNextSelected(m, 0);
            if (m.IsValid())
                folders[m.Uidl()] = m.Status;
            inbox.GoToNext();
        }
        inbox.EndScan();
        return folders;
    }

    // The scripted server's rules array, for fixtures whose server misbehaves.
    std::string ServerRules = "[]";
    TTempHome Home;
    std::unique_ptr<TTestServer> Server;
    TAccountRecord Account;
    std::unique_ptr<TRecordingHost> Host;
    int Argc = 1;
    char Name[5] = "test";
    char* Argv[2] = {Name, nullptr};
    QCoreApplication Application{Argc, Argv};
};

// New mail, spam and a kill: the spam event's sound and choices come first, the new-mail
// sound is left out because a sound was chosen already, the killed sound is added anyway.
TEST_F(CheckAccount, SoundsProgramsAndPromptFollowTheEventOrder)
{
    AddRule("jbshvnthwigaf", "3");
    AddRule("hinet", "2");
    for (auto& event : Account.General.Events)
        event = {true, "", false, false};
    Account.General.Events[SpamEvent] = {true, "/sounds/spam.wav", true, false};
    Account.General.Events[NewMailEvent] = {true, "/sounds/new.wav", false, true};
    Account.General.Events[KilledMailEvent] = {true, "/sounds/killed.wav", false, false};
    Account.General.MailProgram = "/usr/bin/mailer";
    Account.Webpage = "https://mail.example.com/";
    ASSERT_TRUE(TAccountsFile().AddAccount(Account));

    Check(TCheckAccountParas(Account.Id, true, false));

    const TCheckAccountResults& r = Host->Results;
    EXPECT_TRUE(r.NoFailure());
    EXPECT_EQ(r.NewCount, 2);
    EXPECT_EQ(r.NewSpamCount, 1);
    EXPECT_EQ(r.AutoKilledCount, 1);
    EXPECT_EQ(r.KilledCount, 1);
    EXPECT_EQ(r.FilterHits.size(), 2u);
    EXPECT_EQ(r.SoundFiles, (std::set<std::string>{"/sounds/killed.wav", "/sounds/spam.wav"}));
    EXPECT_EQ(r.ProgramsToRun, (std::set<std::string>{"/usr/bin/mailer"}));
    EXPECT_EQ(Host->PromptLines, (std::vector<std::string>{"账户 Work 中有 2 封新邮件。"}));
    ASSERT_FALSE(Host->Statuses.empty());
    EXPECT_EQ(Host->Statuses.back(), "检查完毕。共检查到 2 封新邮件。共杀除了 1 封邮件。");
}

// A requested kill deletes the message on the server, its UIDL entry and marks its record
// killed; a requested kill whose message is no longer on the server is done locally.
TEST_F(CheckAccount, RequestedKillsOnTheServerAndLeftOver)
{
    ASSERT_TRUE(TAccountsFile().AddAccount(Account));
    Check(TCheckAccountParas(Account.Id, true, false));
    ASSERT_EQ(Host->Results.NewCount, 3);
    auto folders = Folders();
    ASSERT_EQ(folders.size(), 3u);
    const std::string onServer = folders.begin()->first;
    const std::string gone = std::next(folders.begin())->first;

    TCheckAccountParas request(Account.Id, true, false);
    request.AddKill(TKillMessagePara{onServer, -1, 3, 0});
    const auto gonePosition = static_cast<std::int32_t>(TInboxFile(Account.Id).FindByUidl(gone));
    request.AddKill(TKillMessagePara{gone + "-elsewhere", gonePosition, 3, 0});
    Check(request);

    EXPECT_TRUE(Host->Results.NoFailure());
    EXPECT_EQ(Host->Results.KilledCount, 1);
    EXPECT_EQ(Host->Results.NewCount, 0);
    EXPECT_EQ(Host->Statuses.back(), "已成功杀除服务器上的邮件。共杀除了 1 封邮件。");
    folders = Folders();
    EXPECT_EQ(folders[onServer], kKilledFolder);
    EXPECT_EQ(folders[gone], kKilledFolder);
    TUidlFile uidls(Account.Id);
    EXPECT_EQ(uidls.FindUidl(onServer), -1);
    EXPECT_GE(uidls.FindUidl(gone), 0);
}

// A kill that names the position a message had before its record moved (a longer
// reason stored since) reaches the record at its new place; the old one stays removed.
TEST_F(CheckAccount, KillOfAMovedRecordReachesItsNewPlace)
{
    ASSERT_TRUE(TAccountsFile().AddAccount(Account));
    Check(TCheckAccountParas(Account.Id, true, false));
    const std::string uidl = Folders().begin()->first;
    TCheckAccountParas request(Account.Id, true, false);
    {
        TInboxFile inbox(Account.Id);
        const std::int64_t old = inbox.FindByUidl(uidl);
        ASSERT_NE(inbox.SetRuleDescriptionAt("a reason longer than the one it had", old), old);
        request.AddKill(TKillMessagePara{uidl, static_cast<std::int32_t>(old), 3, 0});
    }
    Check(request);

    EXPECT_EQ(Host->Results.KilledCount, 1);
    // Once, killed: the removed old record was not brought back as a second copy.
    std::vector<int> statuses;
    TInboxFile inbox(Account.Id);
    inbox.ResetView();
    TMessageRecord m;
    while (!inbox.AtEnd()) {
        inbox.ReadNextSelected(m, 0);
        if (m.IsValid() && m.Uidl() == uidl)
            statuses.push_back(m.Status);
        inbox.GoToNext();
    }
    inbox.EndScan();
    EXPECT_EQ(statuses, (std::vector<int>{kKilledFolder}));
}

// Carrying out a kill takes it off the request; the summary still speaks of killing.
TEST_F(CheckAccount, KillRequestDoneOnTheServerEndsWithTheKillingSummary)
{
    ASSERT_TRUE(TAccountsFile().AddAccount(Account));
    Check(TCheckAccountParas(Account.Id, true, false));
    const auto folders = Folders();
    ASSERT_FALSE(folders.empty());

    TCheckAccountParas request(Account.Id, true, false);
    request.AddKill(TKillMessagePara{folders.begin()->first, -1, 3, 0});
    Check(request);

    EXPECT_EQ(Host->Statuses.back(), "已成功杀除服务器上的邮件。共杀除了 1 封邮件。");
}

// Failures of the connection and of the login reach the status line in our own words,
// the server's reply after them.
TEST_F(CheckAccount, ConnectAndLoginFailuresAreToldInChinese)
{
    const int closedPort = FreePort();
    struct Case {
        const char* Name;
        int Port;
        const char* Password;
        std::string Status;
    };
    const Case cases[] = {
        {"Refused", Account.IncomingPort, "wrong", "!登录失败。请检查帐户用户名和密码。服务器回复：-ERR wrong user or password"},
        {"Closed", closedPort, "secret", "!连接失败。无法连接到 127.0.0.1:" + std::to_string(closedPort) + "：连接被拒绝。"},
    };
    for (const Case& c : cases) {
        TAccountRecord account = Account;
        account.AccountName = c.Name;
        account.IncomingUserName = c.Name; // a second account for the same login is refused
        account.IncomingPort = c.Port;
        account.IncomingPassword = c.Password;
        ASSERT_TRUE(TAccountsFile().AddAccount(account));
        Check(TCheckAccountParas(account.Id, true, false));
        const std::vector<std::string>& statuses = Host->Statuses;
        std::string all;
        for (const std::string& status : statuses)
            all += status + "\n";
        EXPECT_NE(std::find(statuses.begin(), statuses.end(), c.Status), statuses.end()) << all;
    }
}

namespace {

// A server that refuses every DELE.
class CheckAccountDeleRefused : public CheckAccount {
protected:
    CheckAccountDeleRefused() { ServerRules = R"([{"command": "DELE", "action": "err"}])"; }
};

} // namespace

// A requested kill the server refuses leaves the message as it was: still in the inbox
// folder and known by its UIDL, so the next check does not store it a second time.
TEST_F(CheckAccountDeleRefused, RefusedRequestedKillLeavesTheMessageAsItWas)
{
    ASSERT_TRUE(TAccountsFile().AddAccount(Account));
    Check(TCheckAccountParas(Account.Id, true, false));
    ASSERT_EQ(Host->Results.NewCount, 3);
    const std::string uidl = Folders().begin()->first;

    TCheckAccountParas request(Account.Id, true, false);
    request.AddKill(TKillMessagePara{uidl, -1, 3, 0});
    Check(request);

    EXPECT_EQ(Host->Results.KilledCount, 0);
    EXPECT_EQ(Host->Results.ErrorCount, 1);
    EXPECT_EQ(Host->Statuses.back(), "!杀除服务器上的邮件时出现错误。");
    auto folders = Folders();
    EXPECT_EQ(folders[uidl], kInboxFolder);
    EXPECT_GE(TUidlFile(Account.Id).FindUidl(uidl), 0);

    Check(TCheckAccountParas(Account.Id, true, false));
    EXPECT_EQ(Host->Results.NewCount, 0);
    EXPECT_EQ(TInboxFile(Account.Id).ReadRecordCount(), 3u);
}
