// The check thread run in this process against the scripted POP3 server, with a host
// that records what it is asked: the end-of-thread handler's sounds, programs and
// new-mail prompt, which the command line does not show.
#include "checking/check_account.h"
#include "checking/check_batch_settings.h"
#include "checking/check_host.h"
#include "platform/codec.h"
#include "storage/accounts_file.h"
#include "storage/inbox_file.h"
#include "test_server.h"

#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>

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
    void StoreNewMessage(TInboxFile& inbox, TMessageRecord& message) override { inbox.Append(message); }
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

// New mail, spam and a kill: the spam event's sound and choices come first, the new-mail
// sound is left out because a sound was chosen already, the killed sound is added anyway.
TEST(CheckAccount, SoundsProgramsAndPromptFollowTheEventOrder)
{
    TTempHome home;
    ASSERT_EQ(RunCli(home.Folder(), {"init"}).ExitCode, 0);
    for (const char* sender : {"jbshvnthwigaf", "hinet"})
        ASSERT_EQ(RunCli(home.Folder(), {"filters", "add", "--type", "4", "--field", "From", "--condition", "1",
                                         "--value", sender, "--action", sender[0] == 'j' ? "3" : "2"})
                      .ExitCode,
                  0);

    WriteFileBytes(home("pop3.json"), "{\"user\": \"bob\", \"password\": \"secret\", \"messages\": [\"" +
                                          Pop3TestMessage("0001.eml") + "\", \"" + Pop3TestMessage("0002.eml") +
                                          "\", \"" + Pop3TestMessage("0027.eml") + "\"]}");
    const int port = FreePort();
    TTestServer server("pop3-scripted.sh", {std::to_string(port), home("pop3.json")});
    ASSERT_TRUE(server.Started()) << server.Output();

    TAccountRecord account;
    account.InitFromDefaults();
    account.AccountName = "Work";
    account.IncomingHost = "127.0.0.1";
    account.IncomingPort = port;
    account.IncomingUserName = "bob";
    account.IncomingPassword = "secret";
    account.General.ReadMode = 3;
    account.General.Timeout = 20;
    for (auto& event : account.General.Events)
        event = {true, "", false, false};
    account.General.Events[SpamEvent] = {true, "/sounds/spam.wav", true, false};
    account.General.Events[NewMailEvent] = {true, "/sounds/new.wav", false, true};
    account.General.Events[KilledMailEvent] = {true, "/sounds/killed.wav", false, false};
    account.General.MailProgram = "/usr/bin/mailer";
    account.Webpage = "https://mail.example.com/";
    ASSERT_TRUE(TAccountsFile().AddAccount(account));

    int argc = 1;
    char name[] = "test";
    char* argv[] = {name, nullptr};
    QCoreApplication application(argc, argv);
    const TCheckBatchSettings batch = CheckBatchSettingsFromSettings();
    TRecordingHost host;
    auto* check = new TCheckAccount(host, batch, TCheckAccountParas(account.Id, true, false));
    check->start();
    host.Loop.exec();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    const TCheckAccountResults& r = host.Results;
    EXPECT_TRUE(r.NoFailure());
    EXPECT_EQ(r.NewCount, 2);
    EXPECT_EQ(r.NewSpamCount, 1);
    EXPECT_EQ(r.AutoKilledCount, 1);
    EXPECT_EQ(r.KilledCount, 1);
    EXPECT_EQ(r.FilterHits.size(), 2u);
    EXPECT_EQ(r.SoundFiles, (std::set<std::string>{"/sounds/killed.wav", "/sounds/spam.wav"}));
    EXPECT_EQ(r.ProgramsToRun, (std::set<std::string>{"/usr/bin/mailer"}));
    EXPECT_EQ(host.PromptLines, (std::vector<std::string>{"账户 Work 中有 2 封新邮件。"}));
    ASSERT_FALSE(host.Statuses.empty());
    EXPECT_EQ(host.Statuses.back(), "检查完毕。共检查到 2 封新邮件。共杀除了 1 封邮件。");
}
