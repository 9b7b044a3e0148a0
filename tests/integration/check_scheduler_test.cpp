// The check scheduler against real servers: in this process with a host that records
// what it is told, and through quorvix-cli check.
#include "checking/check_accounts.h"
#include "checking/check_host.h"
#include "platform/codec.h"
#include "storage/accounts_file.h"
#include "storage/inbox_file.h"
#include "test_server.h"

#include "support/cli_output.h"
#include "support/scoped_env.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <sys/stat.h>

namespace {

const char kPassword[] = "secret";
const char kKilledSender[] = "jbshvnthwigaf"; // the sender of 0027.eml, the third message
const char* const kMessages[] = {"0001.eml", "0002.eml", "0027.eml"};

class TRecordingHost : public TCheckHost {
public:
    void ShowStatus(std::int32_t, const std::string& text, bool error) override
    {
        const std::string line = (error ? "!" : "") + CodePageToUtf8(text);
        Statuses.push_back(line);
        if (OnStatus)
            OnStatus(line);
    }
    void WriteLog(const std::string& text, bool error) override
    {
        Log.push_back((error ? "!" : "") + CodePageToUtf8(text));
    }
    void AccountStarted(std::int32_t) override { ++Started; }
    int MaxCheckingThreadCount() const override { return Limit; }
    void StoreNewMessages(TInboxFile& inbox, std::span<TMessageRecord> messages) override
    {
        for (TMessageRecord& message : messages)
            inbox.Append(message);
        if (OnStore)
            OnStore();
    }
    void MarkKilled(TInboxFile& inbox, std::int64_t position) override { inbox.SetStatusAt(kKilledFolder, position); }
    void RemoveMessage(TInboxFile& inbox, std::int64_t position) override { inbox.DeleteMessageAt(position); }
    void AddFlags(TInboxFile&, std::int64_t, std::uint16_t) override {}
    bool NewMailPromptAllowed() const override { return false; }
    bool NewMailPromptOpen() const override { return false; }
    bool HiddenInTray() const override { return InTray; }
    void AddNewMailPromptLine(const std::string&) override {}
    void ReportNewMailInTray(const TCheckAccountResults& results) override { TrayNewCounts.push_back(results.NewCount); }
    // The scheduler takes each thread's end through the thread's own host.
    void CheckEnded(std::int32_t, const TCheckAccountResults&) override { ADD_FAILURE() << "CheckEnded reached"; }
    void ShowBatchStarted(const std::string& text) override { Batches.push_back(CodePageToUtf8(text)); }
    void ShowBatchSummary(const std::string& text) override
    {
        Summaries.push_back(CodePageToUtf8(text));
        if (OnSummary)
            OnSummary();
        Loop.quit();
    }

    // Runs the loop until that many batches have ended.
    void WaitForBatches(std::size_t count)
    {
        while (Summaries.size() < count)
            Loop.exec();
    }

    std::vector<std::string> Statuses;
    std::vector<std::string> Log;
    std::vector<std::string> Batches;
    std::vector<std::string> Summaries;
    std::vector<int> TrayNewCounts;
    bool InTray = false;
    std::function<void()> OnSummary;
    int Started = 0;
    int Limit = 10;
    std::function<void(const std::string&)> OnStatus;
    // Called on the main thread while the checking thread waits for its messages to be
    // stored: its account is busy for sure.
    std::function<void()> OnStore;
    QEventLoop Loop;
};

// One account on a POP3 server of the tests, checked in this process.
class CheckScheduler : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(RunCli(Home.Folder(), {"init"}).ExitCode, 0); }
    // The threads free themselves with deleteLater.
    void TearDown() override { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    void StartDovecot()
    {
        const int port = FreePort();
        std::vector<std::string> args = {std::to_string(port), std::to_string(FreePort()), "bob", kPassword};
        for (const char* m : kMessages)
            args.push_back(Pop3TestMessage(m));
        Servers.push_back(std::make_unique<TTestServer>("pop3-dovecot.sh", args));
        ASSERT_TRUE(Servers.back()->Started()) << Servers.back()->Output();
        AddAccount(port, "Work", "bob");
    }

    // A scripted server for the user and an account named name on it. rules: the
    // server's rules array.
    void StartScripted(const std::string& rules, const std::string& name = "Work", const std::string& user = "bob")
    {
        std::string messages;
        for (const char* m : kMessages)
            messages += std::string(messages.empty() ? "" : ", ") + "\"" + Pop3TestMessage(m) + "\"";
        const std::string config = Home(user + ".json");
        WriteFileBytes(config, "{\"user\": \"" + user + "\", \"password\": \"secret\", \"messages\": [" + messages +
                                   "], \"rules\": " + rules + "}");
        const int port = FreePort();
        Servers.push_back(
            std::make_unique<TTestServer>("pop3-scripted.sh", std::vector<std::string>{std::to_string(port), config}));
        ASSERT_TRUE(Servers.back()->Started()) << Servers.back()->Output();
        AddAccount(port, name, user);
    }

    void AddAccount(int port, const std::string& name, const std::string& user)
    {
        Account.InitFromDefaults();
        Account.AccountName = name;
        Account.IncomingHost = "127.0.0.1";
        Account.IncomingPort = port;
        Account.IncomingUserName = user;
        Account.IncomingPassword = kPassword;
        Account.General.ReadMode = 3;
        Account.General.Timeout = 30; // longer than the force stop waits
        ASSERT_TRUE(TAccountsFile().AddAccount(Account));
    }

    TCheckAccountParas CheckRequest() const { return TCheckAccountParas(Account.Id, true, false); }

    TCheckAccountParas KillRequest(const std::string& uidl) const
    {
        TCheckAccountParas request(Account.Id, true, false);
        request.AddKill(TKillMessagePara{uidl, -1, 3, 0});
        return request;
    }

    // Where the account's message with that UIDL is stored, in the inbox or deleted
    // folder; -1 when it is not there.
    std::int64_t PositionOf(const std::string& uidl) const { return TInboxFile(Account.Id).FindByUidl(uidl); }
    int FolderAt(std::int64_t position) const { return TInboxFile(Account.Id).ReadSummaryAt(position).Folder; }

    std::vector<std::string> UidlsOnServer() const { return Pop3ServerUidls(Account.IncomingPort, "bob", kPassword); }

    TTempHome Home;
    std::vector<std::unique_ptr<TTestServer>> Servers;
    TAccountRecord Account; // the last one added
    int Argc = 1;
    char Name[5] = "test";
    char* Argv[2] = {Name, nullptr};
    QCoreApplication Application{Argc, Argv};
};

} // namespace

// While the account is being checked, a timed check is dropped and two kill requests
// wait in one pending request: one more thread kills both when the check has ended.
// The requests are made while the checking thread waits for its messages to be stored
// (a status comes too late: the thread may have ended, and the scheduler lets the
// event loop run while it dispatches).
TEST_F(CheckScheduler, RequestsForABusyAccountWaitInOnePendingRequest)
{
    ASSERT_NO_FATAL_FAILURE(StartDovecot());
    const std::vector<std::string> uidls = UidlsOnServer();
    ASSERT_EQ(uidls.size(), 3u);
    TRecordingHost host;
    TCheckAccounts scheduler(host);
    bool queued = false;
    host.OnStore = [&] {
        if (std::exchange(queued, true))
            return;
        ASSERT_TRUE(scheduler.IsAccountBusy(Account.Id));
        scheduler.Check({CheckRequest()});
        scheduler.Check({KillRequest(uidls[0])});
        scheduler.Check({CheckRequest()});
        scheduler.Check({KillRequest(uidls[1])});
        EXPECT_TRUE(scheduler.IsAccountBusy(Account.Id));
        EXPECT_EQ(host.Started, 1);
    };
    scheduler.Check({CheckRequest()});
    host.WaitForBatches(1);

    EXPECT_TRUE(queued);
    EXPECT_EQ(host.Started, 2);
    // The kill thread started when the check ended belongs to the same batch.
    EXPECT_EQ(host.Batches, (std::vector<std::string>{"正检查邮件..."}));
    EXPECT_EQ(host.Summaries.size(), 1u);
    EXPECT_EQ(std::count(host.Log.begin(), host.Log.end(), "开始杀除帐户 Work 服务器上的邮件..."), 1);
    EXPECT_EQ(UidlsOnServer(), std::vector<std::string>{uidls[2]});
    // Killed records are in neither the inbox nor the deleted folder.
    EXPECT_EQ(PositionOf(uidls[0]), -1);
    EXPECT_EQ(PositionOf(uidls[1]), -1);
    EXPECT_EQ(FolderAt(PositionOf(uidls[2])), kInboxFolder);
    EXPECT_FALSE(scheduler.IsBusy());
}

// A timed check alone, for an account that is being checked, is dropped: no second thread.
TEST_F(CheckScheduler, ATimedCheckForABusyAccountIsDropped)
{
    ASSERT_NO_FATAL_FAILURE(StartDovecot());
    TRecordingHost host;
    TCheckAccounts scheduler(host);
    bool queued = false;
    host.OnStore = [&] {
        if (!std::exchange(queued, true))
            scheduler.Check({CheckRequest()});
    };
    scheduler.Check({CheckRequest()});
    host.WaitForBatches(1);
    EXPECT_TRUE(queued);
    EXPECT_EQ(host.Started, 1);
    EXPECT_FALSE(scheduler.IsBusy());
}

// A batch that the host starts while the last one ends (its event loops let a timer or
// a command in) leaves the ended batch's results to it: the tray reports each batch's own.
TEST_F(CheckScheduler, ABatchStartedWhileAnotherEndsLeavesItsResults)
{
    ASSERT_NO_FATAL_FAILURE(StartDovecot());
    TRecordingHost host;
    host.InTray = true;
    TCheckAccounts scheduler(host);
    host.OnSummary = [&] {
        if (host.Summaries.size() == 1)
            scheduler.Check({CheckRequest()});
    };
    scheduler.Check({CheckRequest()});
    host.WaitForBatches(2);

    EXPECT_EQ(host.TrayNewCounts, (std::vector<int>{3, 0}));
    ASSERT_EQ(host.Summaries.size(), 2u);
    EXPECT_NE(host.Summaries[0].find("，发现了 3 封新邮件"), std::string::npos) << host.Summaries[0];
    EXPECT_NE(host.Summaries[1].find("，没有发现新邮件"), std::string::npos) << host.Summaries[1];
}

// A thread that waits for a silent server is given up after the force stop's wait, not
// killed: nothing more of it is shown, the batch says it was cancelled, and a check of
// the same account asked for at once runs once that thread has finished.
TEST_F(CheckScheduler, ForceStopGivesUpAStuckThreadAndTheAccountIsCheckedAgain)
{
    ASSERT_NO_FATAL_FAILURE(StartScripted(R"([{"command": "LIST 3", "action": "silent", "times": 1}])"));
    TRecordingHost host;
    TCheckAccounts scheduler(host);
    bool stopping = false;
    host.OnStatus = [&](const std::string& text) {
        if (text == "正读取第 3 封邮件信息..." && !std::exchange(stopping, true))
            QTimer::singleShot(0, &Application, [&] {
                scheduler.ForceStop(Account.Id);
                scheduler.Check({CheckRequest()});
            });
    };
    scheduler.Check({CheckRequest()});
    host.WaitForBatches(2);

    EXPECT_NE(host.Summaries[0].find("，用户取消，没有发现新邮件"), std::string::npos) << host.Summaries[0];
    EXPECT_NE(std::find(host.Log.begin(), host.Log.end(), "!用户强行停止检查 Work。"), host.Log.end());
    const auto forced = std::find(host.Statuses.begin(), host.Statuses.end(), "!用户强行停止检查。");
    ASSERT_NE(forced, host.Statuses.end());
    ASSERT_NE(std::next(forced), host.Statuses.end());
    EXPECT_EQ(*std::next(forced), "正连接 Work ...");
    EXPECT_EQ(host.Statuses.back(), "检查完毕。共检查到 3 封新邮件。");
    EXPECT_EQ(host.Summaries[1].find("，用户取消"), std::string::npos) << host.Summaries[1];
    // Each message once: the given-up thread stored nothing the later check stored again.
    EXPECT_EQ(TInboxFile(Account.Id).ReadRecordCount(), 3u);
    for (const std::string& uidl : UidlsOnServer())
        EXPECT_GE(PositionOf(uidl), 0) << uidl;
}

// A request queued for an account whose thread still runs waits for that thread, even
// when another account's thread ends and frees a place under the limit.
TEST_F(CheckScheduler, PendingRequestWaitsForItsAccountsOwnThread)
{
    ASSERT_NO_FATAL_FAILURE(StartScripted(R"([{"command": "LIST 3", "action": "silent", "times": 1}])", "Stuck", "ann"));
    const std::int32_t stuck = Account.Id;
    ASSERT_NO_FATAL_FAILURE(StartScripted("[]", "Quick", "bob"));
    const std::int32_t quick = Account.Id;
    TRecordingHost host;
    host.Limit = 2;
    TCheckAccounts scheduler(host);
    int startedWhenQuickEnded = -1;
    bool killQueued = false, quickEnded = false;
    // Status texts come in groups: the stuck account's may come before or after the
    // quick one has ended. Either way its request must wait.
    auto stopWhenBoth = [&] {
        if (killQueued && quickEnded)
            QTimer::singleShot(0, &Application, [&] {
                startedWhenQuickEnded = host.Started;
                scheduler.StopAllNow();
            });
    };
    host.OnStatus = [&](const std::string& text) {
        if (text == "正读取第 3 封邮件信息..." && host.Started == 2 && !killQueued) {
            TCheckAccountParas kill(stuck, true, false);
            kill.AddKill(TKillMessagePara{"uid-1", -1, 3, 0});
            scheduler.Check({kill});
            killQueued = true;
            stopWhenBoth();
        }
        if (text == "检查完毕。共检查到 3 封新邮件。") {
            quickEnded = true;
            stopWhenBoth();
        }
    };
    scheduler.Check({TCheckAccountParas(stuck, true, false), TCheckAccountParas(quick, true, false)});
    host.WaitForBatches(1);

    EXPECT_EQ(startedWhenQuickEnded, 2);
    EXPECT_EQ(host.Started, 2);
    EXPECT_NE(host.Summaries[0].find("，用户取消"), std::string::npos) << host.Summaries[0];
}

namespace {

// quorvix-cli check with several accounts.
class CheckSchedulerCli : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(Run({"init"}).ExitCode, 0); }

    TRunResult Run(const std::vector<std::string>& args, const std::string& input = "") const
    {
        return RunCli(Home.Folder(), args, input);
    }

    // One Dovecot with every user, each with the three messages.
    void StartDovecot(const std::vector<std::string>& users)
    {
        Port = FreePort();
        std::string list;
        for (const auto& user : users)
            list += (list.empty() ? "" : ",") + user;
        std::vector<std::string> args = {std::to_string(Port), std::to_string(FreePort()), list, kPassword};
        for (const char* m : kMessages)
            args.push_back(Pop3TestMessage(m));
        Server = std::make_unique<TTestServer>("pop3-dovecot.sh", args);
        ASSERT_TRUE(Server->Started()) << Server->Output();
        for (const auto& user : users) {
            TRunResult added = Run({"account", "add", "--name", user, "--host", "127.0.0.1", "--port",
                                    std::to_string(Port), "--user", user, "--password-stdin", "--read-mode", "3",
                                    "--timeout", "20"},
                                   std::string(kPassword) + "\n");
            ASSERT_EQ(added.ExitCode, 0) << added.Err;
        }
    }

    TTempHome Home;
    std::unique_ptr<TTestServer> Server;
    int Port = 0;
};

} // namespace

// Four accounts, two threads at most: never more than two checks run at once, all four
// are checked, the batch summary comes once, last, and the hit counts of the rule that
// matched are added to the filters file.
TEST_F(CheckSchedulerCli, FourAccountsTwoAtATime)
{
    ASSERT_NO_FATAL_FAILURE(StartDovecot({"ann", "ben", "cat", "dan"}));
    TRunResult rule = Run({"filters", "add", "--type", "4", "--field", "From", "--condition", "1", "--value",
                           kKilledSender, "--action", "3"});
    ASSERT_EQ(rule.ExitCode, 0) << rule.Err;
    const std::string rulePosition = rule.Out.substr(0, rule.Out.find('\n'));
    ASSERT_EQ(Run({"settings", "set", "MaxCheckingThreadCount", "2"}).ExitCode, 0);

    TRunResult run = Run({"check"});
    EXPECT_EQ(run.ExitCode, 0) << run.Out << run.Err;
    int running = 0, most = 0, ended = 0, summaries = 0;
    for (const auto& row : OutputRows(run.Out)) {
        if (row.size() != 2)
            continue;
        if (row[0] == "*" && row[1].rfind("开始检查 ", 0) == 0)
            most = std::max(most, ++running);
        if (row[0] == "*" && row[1].find(" 完毕。共检查到 2 封新邮件。共杀除了 1 封邮件。") != std::string::npos) {
            --running;
            ++ended;
        }
        summaries += row[0] == "=";
    }
    EXPECT_LE(most, 2) << run.Out;
    EXPECT_EQ(ended, 4) << run.Out;
    EXPECT_EQ(summaries, 1) << run.Out;
    ASSERT_FALSE(OutputRows(run.Out).empty());
    const auto last = OutputRows(run.Out).back();
    ASSERT_EQ(last.size(), 2u);
    EXPECT_EQ(last[0], "=");
    EXPECT_NE(last[1].find("，发现了 8 封新邮件，杀除了 4 封邮件"), std::string::npos) << last[1];

    std::map<std::string, std::string> hits;
    for (const auto& row : OutputRows(Run({"filters", "list"}).Out))
        if (row.size() >= 8 && row[7] != "0")
            hits[row[0]] = row[7];
    EXPECT_EQ(hits, (std::map<std::string, std::string>{{rulePosition, "4"}}));
}

// One Ctrl-C while the server keeps silent: the check stops once the read has timed out,
// the batch summary says it was cancelled, and the next check of the account works.
TEST_F(CheckSchedulerCli, InterruptReportsTheCancelledBatch)
{
    WriteFileBytes(Home("pop3.json"), "{\"user\": \"bob\", \"password\": \"secret\", \"messages\": [\"" +
                                          Pop3TestMessage("0001.eml") + "\", \"" + Pop3TestMessage("0002.eml") +
                                          "\"], \"rules\": [{\"command\": \"RETR 2\", \"action\": \"silent\", "
                                          "\"times\": 1}]}");
    Port = FreePort();
    Server = std::make_unique<TTestServer>("pop3-scripted.sh",
                                           std::vector<std::string>{std::to_string(Port), Home("pop3.json")});
    ASSERT_TRUE(Server->Started()) << Server->Output();
    ASSERT_EQ(Run({"account", "add", "--name", "Work", "--host", "127.0.0.1", "--port", std::to_string(Port), "--user",
                   "bob", "--password-stdin", "--read-mode", "3", "--timeout", "3"},
                  "secret\n")
                  .ExitCode,
              0);

    const std::string script = "\"$0\" --home \"$1\" check & pid=$!; "
                               "until grep -q '^RETR 2$' \"$2\" 2>/dev/null || ! kill -0 $pid; do sleep 0.1; done; "
                               "kill -INT $pid; wait $pid; echo \"exit=$?\"";
    TRunResult run = RunProgram("/bin/sh", {"-c", script, QUORVIX_CLI, Home.Folder(), Home("commands.log")});
    EXPECT_TRUE(HasOutputLine(run.Out, "Work\t!用户取消检查。没有发现新邮件。")) << run.Out << run.Err;
    EXPECT_TRUE(HasOutputLine(run.Out, "exit=1")) << run.Out;
    const auto rows = OutputRows(run.Out);
    ASSERT_GE(rows.size(), 2u);
    const auto summary = rows[rows.size() - 2];
    ASSERT_EQ(summary.size(), 2u) << run.Out;
    EXPECT_EQ(summary[0], "=");
    EXPECT_NE(summary[1].find("，用户取消，没有发现新邮件"), std::string::npos) << summary[1];

    TRunResult again = Run({"check"});
    EXPECT_EQ(again.ExitCode, 0) << again.Out;
    EXPECT_TRUE(HasOutputLine(again.Out, "Work\t检查完毕。共检查到 2 封新邮件。")) << again.Out;
}

// Dial-up settings on a system without nmcli: nothing is dialled and the account is
// checked over the connection there is. With nmcli the batch asks it for the account's
// entry first.
TEST_F(CheckSchedulerCli, DialUpOnlyWhereNetworkManagerIs)
{
    ASSERT_NO_FATAL_FAILURE(StartDovecot({"bob"}));
    std::int32_t id = 0;
    ASSERT_TRUE(TAccountsFile().FindIdByName("bob", id));
    TAccountRecord account;
    ASSERT_TRUE(TAccountsFile().FindById(account, id));
    account.OwnConnectionSettings = true;
    account.General.ConnectionType = 1;
    account.General.DialUpIfNotConnected = true;
    account.General.DialUpEntry = "Modem";
    account.General.AutoHangUp = true;

    // A stand-in that only logs how it was called.
    const std::string bin = Home("bin");
    ASSERT_EQ(mkdir(bin.c_str(), 0755), 0);
    WriteFileBytes(bin + "/nmcli", "#!/bin/sh\necho \"$*\" >> \"" + Home("nmcli.log") + "\"\n");
    ASSERT_EQ(chmod((bin + "/nmcli").c_str(), 0755), 0);

    for (const bool present : {false, true}) {
        SCOPED_TRACE(present ? "nmcli" : "no nmcli");
        // A fresh account each time, so that every message is new.
        ASSERT_EQ(Run({"account", "remove", "bob"}).ExitCode, 0);
        ASSERT_TRUE(TAccountsFile().AddAccount(account));
        TScopedEnv path("PATH", present ? bin : Home("empty"));
        TRunResult run = Run({"check"});
        EXPECT_EQ(run.ExitCode, 0) << run.Out << run.Err;
        EXPECT_TRUE(HasOutputLine(run.Out, "bob\t检查完毕。共检查到 3 封新邮件。")) << run.Out;
        const std::string calls = ReadFileBytes(Home("nmcli.log"));
        if (present)
            EXPECT_NE(calls.find("Modem"), std::string::npos) << calls;
        else
            EXPECT_EQ(calls, "");
    }
}

// check --watch with a one-minute interval: the first tick checks the account and prints
// the batch summary; Ctrl-C while nothing runs ends the watch with success. Without
// anything scheduled it refuses at once.
TEST_F(CheckSchedulerCli, WatchChecksOnTheMinuteTickUntilInterrupted)
{
    ASSERT_NO_FATAL_FAILURE(StartDovecot({"bob"}));
    ASSERT_EQ(Run({"settings", "set", "Suspend", "1"}).ExitCode, 0);
    TRunResult suspended = Run({"check", "--watch"});
    EXPECT_EQ(suspended.ExitCode, 1);
    EXPECT_FALSE(suspended.Err.empty());
    ASSERT_EQ(Run({"settings", "set", "Suspend", "0"}).ExitCode, 0);
    ASSERT_EQ(Run({"settings", "set", "IntervalMinutes", "1"}).ExitCode, 0);

    // Waits for the summary (at most 150 s), then interrupts.
    const std::string script = "\"$0\" --home \"$1\" check --watch > \"$2\" & pid=$!; n=0; "
                               "until grep -q '^=' \"$2\" || ! kill -0 $pid || [ $n -ge 1500 ]; "
                               "do sleep 0.1; n=$((n+1)); done; "
                               "kill -INT $pid; wait $pid; echo \"exit=$?\"; cat \"$2\"";
    TRunResult run = RunProgram("/bin/sh", {"-c", script, QUORVIX_CLI, Home.Folder(), Home("watch.out")});
    EXPECT_TRUE(HasOutputLine(run.Out, "exit=0")) << run.Out << run.Err;
    EXPECT_TRUE(HasOutputLine(run.Out, "bob\t检查完毕。共检查到 3 封新邮件。")) << run.Out;
    int summaries = 0;
    for (const auto& row : OutputRows(run.Out))
        summaries += !row.empty() && row[0] == "=";
    EXPECT_EQ(summaries, 1) << run.Out;
}
