// The main window left running: the minute tick checks on its own but never while a
// modal dialog is open, and the exit sequence (Exit, SIGTERM) stops a hanging check
// within the wait, writes the counts and compacts the inbox files.
#include "app/settings.h"
#include "checking/check_accounts.h"
#include "storage/accounts_file.h"
#include "storage/inbox_file.h"
#include "ui/main/check_status_tabs.h"
#include "ui/main/main_actions.h"
#include "ui/main/main_window.h"
#include "ui/main/message_views.h"
#include "ui/main/schedule_timer.h"

#include "integration/test_server.h"
#include "support/cli_output.h"
#include "support/modal_answerer.h"
#include "support/temp_home.h"
#include "support/widget_helpers.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QtTest>

#include <csignal>
#include <filesystem>
#include <memory>

namespace {

// The inbox count in the inbox file's header.
size_t Inbox(std::int32_t id)
{
    TFolderCounts totals{}, unread{};
    TInboxFile(id).ReadFolderCounts(totals, unread);
    return static_cast<size_t>(totals[kInboxFolder]);
}

QString NextCheckPanel(TfrmMain& window)
{
    return window.statusBar()->findChildren<QLabel*>().value(1)->text();
}

} // namespace

class TLifecycleTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { Home = std::make_unique<TTempHome>(); }
    void cleanup()
    {
        Home.reset();
        Server.reset();
    }

    void ScheduledChecksWaitForModalDialogs();
    void AccountChangesReachTheSchedule_data();
    void AccountChangesReachTheSchedule();
    void ExitStopsAHangingCheckAndCompacts();
    void ExitWaitTakesNoCommands();

private:
    // One account "Work" on a scripted server with three messages.
    std::int32_t StartServer(const std::string& rules);

    std::unique_ptr<TTempHome> Home;
    std::unique_ptr<TTestServer> Server;
};

std::int32_t TLifecycleTest::StartServer(const std::string& rules)
{
    const int port = FreePort();
    std::string messages;
    for (const char* n : {"0001", "0002", "0027"})
        messages += std::string(messages.empty() ? "" : ", ") + "\"" + QUORVIX_TEST_DATA + "/pop3/" + n + ".eml\"";
    const std::string config = (*Home)("pop3.json");
    WriteFileBytes(config, R"({"user": "bob", "password": "secret", "messages": [)" + messages + R"(], "rules": )" +
                               rules + "}");
    Server = std::make_unique<TTestServer>("pop3-scripted.sh", std::vector<std::string>{std::to_string(port), config});
    if (!Server->Started())
        return -1;
    Cli(Home->Folder(), {"account", "add", "--name", "Work", "--host", "127.0.0.1", "--port", std::to_string(port),
                         "--user", "bob", "--password-stdin", "--read-mode", "3", "--timeout", "300"},
        "secret\n");
    std::int32_t id = -1;
    TAccountsFile().FindIdByName("Work", id);
    return id;
}

// Every minute (a 50 ms minute here): the first ticks fall while a message box is
// open and start nothing; the tick after it closes checks the account.
void TLifecycleTest::ScheduledChecksWaitForModalDialogs()
{
    const std::int32_t id = StartServer("[]");
    QVERIFY2(id >= 0, Server->Output().c_str());
    TSettings().SetIntervalMinutes(1);
    TfrmMain window;
    window.show();
    TScheduleTimer& timer = window.Timer();
    QVERIFY(timer.Running());
    timer.SetClock([] { return QTime(12, 0); });
    timer.SetTickInterval(50);

    bool idleWhileOpen = false;
    {
        TModalAnswerer ok([&](QWidget* box) {
            QTest::qWait(500);
            idleWhileOpen = !window.CheckRunning() && window.Views().Accounts().All().Totals[kInboxFolder] == 0;
            static_cast<QMessageBox*>(box)->button(QMessageBox::Ok)->click();
        });
        QTimer::singleShot(0, &window, [&] { QMessageBox::information(&window, "Quorvix", "..."); });
        QVERIFY(ok.Wait());
    }
    QVERIFY(idleWhileOpen);
    QVERIFY(QTest::qWaitFor([&] { return window.Views().Accounts().All().Totals[kInboxFolder] == 3; }, 30000));
    QCOMPARE(NextCheckPanel(window), QStringLiteral("下次检查时间：12:01"));

    // Suspended: no timer, and no next check.
    window.Actions().ToolsSuspend->trigger();
    QVERIFY(!timer.Running());
    QCOMPARE(NextCheckPanel(window), QStringLiteral("下次检查时间：未知"));
    QVERIFY(TSettings().Suspend());
    QVERIFY(QTest::qWaitFor([&] { return !window.CheckRunning(); }, 30000));
}

// An account that becomes active, changes its interval or stops being active reaches
// the tree, the check-status tabs, the check menus, the check slots, the schedule, the
// minute tick and the next-check panel at once, without a restart.
void TLifecycleTest::AccountChangesReachTheSchedule_data()
{
    QTest::addColumn<QString>("before"); // none, inactive, active, own30 (own schedule, 30 minutes)
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("listed");
    QTest::addColumn<QString>("next");
    QTest::newRow("add") << "none" << "add" << true << "12:10";
    QTest::newRow("activate") << "inactive" << "activate" << true << "12:10";
    QTest::newRow("change interval") << "own30" << "interval" << true << "12:05";
    QTest::newRow("deactivate") << "active" << "deactivate" << false << "未知";
    QTest::newRow("delete") << "active" << "delete" << false << "未知";
}

void TLifecycleTest::AccountChangesReachTheSchedule()
{
    QFETCH(QString, before);
    QFETCH(QString, change);
    QFETCH(bool, listed);
    QFETCH(QString, next);
    TSettings().SetIntervalMinutes(10);
    // Nothing listens there: a check ends at once.
    const std::vector<std::string> add = {"account", "add", "--name", "Work", "--host", "127.0.0.1",
                                          "--port", std::to_string(FreePort()), "--user", "bob"};
    auto addAccount = [&](bool active) {
        std::vector<std::string> args = add;
        if (!active)
            args.push_back("--inactive");
        Cli(Home->Folder(), args);
        std::int32_t id = -1;
        TAccountsFile().FindIdByName("Work", id);
        return id;
    };
    auto setInterval = [](std::int32_t id, int minutes) {
        TAccountsFile accounts;
        TAccountRecord account;
        QVERIFY(accounts.FindById(account, id));
        account.OwnCheckingSettings = true;
        account.TimeCheck = true;
        account.IntervalMinutes = static_cast<std::int16_t>(minutes);
        QVERIFY(accounts.UpdateAccount(account, id));
    };
    std::int32_t id = -1;
    if (before != "none")
        id = addAccount(before != "inactive");
    if (before == "own30")
        setInterval(id, 30);

    TfrmMain window;
    window.show();
    window.Timer().SetClock([] { return QTime(12, 0); });
    if (change == "add")
        id = addAccount(true);
    else if (change == "activate")
        QVERIFY(TAccountsFile().SetAccountActive(true, id));
    else if (change == "interval")
        setInterval(id, 5);
    else if (change == "deactivate")
        QVERIFY(TAccountsFile().SetAccountActive(false, id));
    else
        QVERIFY(TAccountsFile().DeleteAccount(id));
    QVERIFY(id >= 0);
    window.AccountsChanged({id});

    QCOMPARE(window.Views().Accounts().Find(id) != nullptr, listed);
    QCOMPARE(window.findChild<TCheckStatusTabs*>("pgctrCheckStatus")->count(), listed ? 2 : 1);
    QCOMPARE(window.findChild<QMenu*>("mnuFileCheckAccount")->actions().size(), listed ? 1 : 0);
    QCOMPARE(window.Timer().Schedule().StartupAccounts(true), listed ? std::vector<std::int32_t>{id}
                                                                    : std::vector<std::int32_t>{});
    QCOMPARE(window.Timer().Running(), listed);
    QCOMPARE(NextCheckPanel(window), QStringLiteral("下次检查时间：") + next);
    window.Scheduler().Check({TCheckAccountParas(id, true, false)});
    QCOMPARE(window.Scheduler().IsAccountBusy(id), listed);
    QVERIFY(QTest::qWaitFor([&] { return !window.CheckRunning(); }, 30000));
}

// Exit while the server has stopped answering: the window waits for the check, then
// the counts are in the inbox header. At a later run SIGTERM ends the program the same
// way, and the inbox with a third of its records removed is compacted.
void TLifecycleTest::ExitStopsAHangingCheckAndCompacts()
{
    const std::int32_t id = StartServer(R"([{"command": "LIST 3", "action": "silent", "times": 1}])");
    QVERIFY2(id >= 0, Server->Output().c_str());
    {
        TfrmMain window;
        window.show();
        int exited = 0;
        connect(&window, &TfrmMain::Exited, this, [&] { ++exited; });
        auto* log = window.findChild<TCheckStatusTabs*>("pgctrCheckStatus");
        window.Scheduler().Check({TCheckAccountParas(id, true, false)});
        QVERIFY(QTest::qWaitFor([&] { return log->Log(id).contains(QStringLiteral("正读取第 3 封邮件信息")); }, 30000));
        QElapsedTimer clock;
        clock.start();
        window.Actions().FileExit->trigger();
        QVERIFY(clock.elapsed() < 65000);
        QCOMPARE(exited, 1);
        QVERIFY(!window.CheckRunning());
        QVERIFY(!window.isVisible());
    }
    QCOMPARE(Inbox(id), OutputRows(RunCli(Home->Folder(), {"messages", "list"}).Out).size());

    // The server answers again: the next run gets every message.
    {
        TfrmMain window;
        window.show();
        window.Scheduler().Check({TCheckAccountParas(id, true, false)});
        QVERIFY(QTest::qWaitFor([&] { return window.Views().Accounts().All().Totals[kInboxFolder] == 3; }, 30000));
        QVERIFY(QTest::qWaitFor([&] { return !window.CheckRunning(); }, 30000));
        window.Actions().FileExit->trigger();
    }
    QCOMPARE(Inbox(id), size_t(3));
    const auto rows = OutputRows(RunCli(Home->Folder(), {"messages", "list"}).Out);
    QCOMPARE(rows.size(), size_t(3));

    TInboxFile(id).DeleteMessageAt(std::stoll(rows[0][1]));
    TSettings().SetRequireCompressingRatio(0.3);
    const auto before = std::filesystem::file_size(TInboxFile(id).FileName);
    {
        TfrmMain window;
        window.show();
        int exited = 0;
        connect(&window, &TfrmMain::Exited, this, [&] { ++exited; });
        std::raise(SIGTERM);
        QVERIFY(QTest::qWaitFor([&] { return exited == 1; }, 30000));
        QVERIFY(!window.isVisible());
    }
    QVERIFY(std::filesystem::file_size(TInboxFile(id).FileName) < before);
    const TRunResult listed = RunCli(Home->Folder(), {"messages", "list"});
    QCOMPARE(listed.ExitCode, 0);
    QCOMPARE(OutputRows(listed.Out).size(), size_t(2));
    QCOMPARE(Inbox(id), size_t(2));
}

// While Exit waits for a check (here one whose server stays silent until the account's
// 5-second timeout), every command of the window and the tray is off and stays off
// when the tray menu opens: nothing new starts in the middle of the exit.
void TLifecycleTest::ExitWaitTakesNoCommands()
{
    const std::int32_t id = StartServer(R"([{"command": "USER", "action": "silent"}])");
    QVERIFY2(id >= 0, Server->Output().c_str());
    {
        TAccountsFile accounts;
        TAccountRecord account;
        QVERIFY(accounts.FindById(account, id));
        account.General.Timeout = 5;
        QVERIFY(accounts.UpdateAccount(account, id));
    }
    TfrmMain window;
    window.show();
    auto* log = window.findChild<TCheckStatusTabs*>("pgctrCheckStatus");
    window.Scheduler().Check({TCheckAccountParas(id, true, false)});
    QVERIFY(QTest::qWaitFor([&] { return !log->Log(id).isEmpty(); }, 30000));
    QStringList enabled;
    bool probed = false;
    QTimer::singleShot(500, &window, [&] {
        TMainActions& a = window.Actions();
        Q_EMIT a.TrayMenu->aboutToShow();
        a.FileCheckAll->trigger();
        a.TrayCheckAll->trigger();
        for (QAction* action : window.findChildren<QAction*>())
            if (action->isEnabled() && !action->isSeparator() && !action->menu())
                enabled << action->text();
        probed = window.CheckRunning();
    });
    window.Actions().FileExit->trigger();
    QVERIFY(probed);
    QVERIFY2(enabled.isEmpty(), qPrintable(enabled.join(u',')));
    QVERIFY(!window.CheckRunning());
}

QTEST_MAIN(TLifecycleTest)
#include "lifecycle_test.moc"
