// The rule-update window against an update server on loopback, with update files and a
// module made and signed by the maintainer's tools: four files announced, downloaded
// with progress and merged; cancel stops before the next file; a file signed by no one's
// key is refused and shown as failed. Help's update commands hold the checks for their
// whole flow and dial as the default account properties say.
#include "app/settings.h"
#include "checking/check_accounts.h"
#include "filtering/filters_dll_proxy.h"
#include "storage/accounts_file.h"
#include "storage/default_account_properties_file.h"
#include "ui/main/check_status_tabs.h"
#include "ui/main/schedule_timer.h"
#include "ui/common/qt_text.h"
#include "ui/main/main_actions.h"
#include "ui/main/main_window.h"
#include "ui/updates/update_commands.h"

#include "integration/update_test_server.h"
#include "integration/test_server.h"
#include "support/modal_answerer.h"
#include "support/scoped_env.h"
#include "support/temp_home.h"
#include "support/widget_helpers.h"

#include <QApplication>
#include <QTemporaryDir>

#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTextEdit>
#include <QtTest>

#include <memory>

namespace {

constexpr std::uint32_t kNewModuleVersion = 2099123101;

QString Status(QWidget* window)
{
    return window->findChild<QTextEdit*>("reStatus")->toPlainText();
}

QPushButton* Button(QWidget* window, const char* name)
{
    return window->findChild<QPushButton*>(name);
}

} // namespace

class TUpdatesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A stand-in nmcli ahead on PATH for the whole run (the dial-up service is looked
    // for once): it logs its calls into $NMCLI_LOG and reports no connection.
    void initTestCase()
    {
        QVERIFY(Bin.isValid());
        WriteFileBytes(Bin.filePath("nmcli").toStdString(),
                       "#!/bin/sh\n[ -n \"$NMCLI_LOG\" ] && echo \"$*\" >> \"$NMCLI_LOG\"\n"
                       "case \"$*\" in *connection.type*) echo gsm;; esac\nexit 0\n");
        QVERIFY(QFile::setPermissions(Bin.filePath("nmcli"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        qputenv("PATH", Bin.path().toLocal8Bit() + ':' + qgetenv("PATH"));
    }
    void init()
    {
        Home = std::make_unique<TTempHome>();
        Server = std::make_unique<TUpdateTestServer>();
        QVERIFY2(Server->Started(), Server->Output().c_str());
        Server->Configure();
        QVERIFY(Server->PublishFilterUpdate(107, 2024050101, "--type 1 --condition 1 --value sale --action 2\n"));
        QVERIFY(Server->PublishFilterUpdate(108, 2024050201, "--type 1 --condition 1 --value lottery --action 3\n"));
        QVERIFY(Server->PublishFilterUpdate(109, 2024050301, "--type 1 --condition 1 --value 'free money' --action 3\n"));
        QVERIFY(Server->PublishModule(kNewModuleVersion));
        Server->Publish("update/luinfo.txt",
                        "LatestSoftVersion=1.0.0\r\nLatestFiltersVersion=109\r\nCanUpdateFiltersMinSoftVersion=1.0.0\r\n");
        Server->Publish("update/fduinfo.txt", "LatestFiltersDllDate=" + std::to_string(kNewModuleVersion) +
                                                  "\r\nCanUpdateFiltersDllMinSoftVersion=1.0.0\r\n");
    }
    void cleanup()
    {
        TFiltersDllProxy::ReleaseInstance();
        Server.reset();
        Home.reset();
    }

    void FourFilesDownloadedAndMerged();
    void CancelStopsBeforeTheNextFile();
    void UnsignedFileIsRefused();
    void CheckAtStartHoldsExitUntilItReports();
    void RuleUpdateHoldsChecksThroughout_data();
    void RuleUpdateHoldsChecksThroughout();
    void CheckStartedDuringTheRuleCheckKeepsTheWindowShut();
    void HelpCommandsDialAndHangUp_data();
    void HelpCommandsDialAndHangUp();

private:
    // An account "Work" on 127.0.0.1:port, and no update check at start.
    std::int32_t AddAccount(int port);

    // Opens the window through Help's command; during opens with the window showing.
    void RunCommand(const std::function<void(QWidget* window)>& during);

    QTemporaryDir Bin;
    std::unique_ptr<TTempHome> Home;
    std::unique_ptr<TUpdateTestServer> Server;
};

std::int32_t TUpdatesTest::AddAccount(int port)
{
    TSettings settings;
    settings.SetAutoCheckForSoftUpdates(false);
    settings.SetAutoCheckForFilterUpdates(false);
    const TRunResult added = RunCli(Home->Folder(), {"account", "add", "--name", "Work", "--host", "127.0.0.1", "--port",
                                                     std::to_string(port), "--user", "bob", "--password-stdin"},
                                    "secret\n");
    std::int32_t id = -1;
    if (added.ExitCode != 0 || !TAccountsFile().FindIdByName("Work", id))
        qWarning("%s", (added.Out + added.Err).c_str());
    return id;
}

void TUpdatesTest::RunCommand(const std::function<void(QWidget* window)>& during)
{
    QWidget owner;
    TUpdateCommands commands(owner);
    TModalAnswerer window([&](QWidget* dialog) { during(dialog); }, 120000);
    commands.FilterUpdate();
    QVERIFY(window.Answered());
}

void TUpdatesTest::FourFilesDownloadedAndMerged()
{
    QString done;
    RunCommand([&](QWidget* window) {
        QCOMPARE(window->windowTitle(), QStringLiteral("从网上更新邮件规则"));
        QCOMPARE(window->findChild<QLabel*>("lblFileCount")->text(), QStringLiteral("4"));
        int fileProgress = 0;
        connect(window->findChild<QProgressBar*>("pgbrFile"), &QProgressBar::valueChanged, this,
                [&](int value) { fileProgress = std::max(fileProgress, value); });
        {
            TModalAnswerer box(PressMessageBoxButton(QMessageBox::Ok, &done), 120000);
            Button(window, "btnStart")->click();
        }
        QVERIFY(fileProgress > 0);
        auto* all = window->findChild<QProgressBar*>("pgbrAll");
        QCOMPARE(all->value(), all->maximum());
        const QString status = Status(window);
        for (const char* line : {"已成功处理邮件规则更新库 0000000107.dat 。", "已成功处理邮件规则更新库 0000000109.dat 。",
                                 "已成功处理邮件规则动态链接库 Filters.so 。"})
            QVERIFY2(status.contains(QString::fromUtf8(line)), qPrintable(status));
        QCOMPARE(Button(window, "btnStart")->text(), QStringLiteral("关闭(&C)"));
        QVERIFY(!Button(window, "btnCancel")->isEnabled());
        Button(window, "btnStart")->click();
    });
    QCOMPARE(done, QStringLiteral("更新邮件规则完毕！"));
    QCOMPARE(TFiltersDllProxy::Instance().ModuleVersion(), kNewModuleVersion);
}

void TUpdatesTest::CancelStopsBeforeTheNextFile()
{
    RunCommand([&](QWidget* window) {
        auto* status = window->findChild<QTextEdit*>("reStatus");
        std::unique_ptr<TModalAnswerer> yes;
        QString question;
        connect(status, &QTextEdit::textChanged, this, [&] {
            if (yes || !Status(window).contains(QStringLiteral("已成功处理邮件规则更新库 0000000107.dat 。")))
                return;
            yes = std::make_unique<TModalAnswerer>(PressMessageBoxButton(QMessageBox::Yes, &question));
            QTimer::singleShot(0, window, [window] { Button(window, "btnCancel")->click(); });
        });
        Button(window, "btnStart")->click();
        QVERIFY(yes && yes->Answered());
        QCOMPARE(question, QStringLiteral("确实要取消其后的更新邮件规则的操作吗？"));
    });
    QCOMPARE(Server->Requests("update/0000000107.dat"), 1);
    QCOMPARE(Server->Requests("update/0000000109.dat"), 0);
    QCOMPARE(Server->Requests("update/filtersdll.dat"), 0);
}

void TUpdatesTest::UnsignedFileIsRefused()
{
    QVERIFY(Server->SignWithOtherKey("update/0000000108.dat"));
    QString done;
    RunCommand([&](QWidget* window) {
        {
            TModalAnswerer box(PressMessageBoxButton(QMessageBox::Ok, &done), 120000);
            Button(window, "btnStart")->click();
        }
        const QString status = Status(window);
        QVERIFY2(status.contains(QStringLiteral("已成功处理邮件规则更新库 0000000107.dat 。")), qPrintable(status));
        QVERIFY2(status.contains(QStringLiteral("失败")), qPrintable(status));
        QVERIFY2(!status.contains(QStringLiteral("已成功处理邮件规则更新库 0000000108.dat 。")), qPrintable(status));
        Button(window, "btnStart")->click();
    });
    QCOMPARE(done, QStringLiteral("更新邮件规则未能全部完成！已成功处理的更新仍然有效，请稍后再试。"));
    QCOMPARE(Server->Requests("update/0000000109.dat"), 0);
}

// The window asks the server at start: Exit stays off until the answer, which finds rules
// to fetch and opens the rule-update window.
void TUpdatesTest::CheckAtStartHoldsExitUntilItReports()
{
    bool exitWhileChecking = true;
    QString title;
    TModalAnswerer window([&](QWidget* dialog) {
        title = dialog->windowTitle();
        Button(dialog, "btnCancel")->click();
    }, 60000);
    TfrmMain main;
    exitWhileChecking = main.Actions().FileExit->isEnabled();
    QVERIFY(window.Wait());
    QVERIFY(!exitWhileChecking);
    QCOMPARE(title, QStringLiteral("从网上更新邮件规则"));
    QVERIFY(main.Actions().FileExit->isEnabled());
}

// Help ▸ 检测下载邮件规则更新 and the tool bar's 更新规则 hold every check from the first
// request to the end of the update window: neither the minute tick (one minute = 20 ms
// here) nor 检查所有 starts one meanwhile, Exit is off, and the tick that came due runs
// once the flow is over.
void TUpdatesTest::RuleUpdateHoldsChecksThroughout_data()
{
    QTest::addColumn<bool>("toolbar");
    QTest::newRow("help menu") << false;
    QTest::newRow("tool bar") << true;
}

void TUpdatesTest::RuleUpdateHoldsChecksThroughout()
{
    QFETCH(bool, toolbar);
    const std::int32_t id = AddAccount(FreePort());
    QVERIFY(id >= 0);
    TSettings().SetIntervalMinutes(1);
    TfrmMain main;
    main.show();
    auto* log = main.findChild<TCheckStatusTabs*>("pgctrCheckStatus");
    bool exitEnabled = true;
    QString title;
    TModalAnswerer window([&](QWidget* dialog) {
        title = dialog->windowTitle();
        QTest::qWait(200);
        main.Actions().FileCheckAll->trigger();
        Q_EMIT main.Actions().TrayMenu->aboutToShow();
        main.Actions().TrayCheckAll->trigger();
        exitEnabled = main.Actions().FileExit->isEnabled();
        Button(dialog, "btnCancel")->click();
    }, 60000);
    main.Timer().SetTickInterval(20);
    (toolbar ? main.Actions().ToolUpdateFilters : main.Actions().HelpFilterUpdate)->trigger();
    QVERIFY(window.Answered());
    QCOMPARE(title, QStringLiteral("从网上更新邮件规则"));
    QVERIFY(!exitEnabled);
    QVERIFY2(log->Log(id).isEmpty(), qPrintable(log->Log(id)));
    QVERIFY(main.Actions().FileExit->isEnabled());
    QVERIFY(main.Timer().Running());
    // Every tick checks again, and each check starts by clearing the account's log: a
    // line written at any moment counts, not only one there when the wait looks.
    bool logged = false;
    QTextEdit* accountLog = log->Editor(id);
    connect(accountLog, &QTextEdit::textChanged, this, [&] { logged = logged || !accountLog->toPlainText().isEmpty(); });
    QVERIFY2(QTest::qWaitFor([&] { return logged; }, 30000), qPrintable(log->Log(-1)));
    main.Timer().Stop();
    QVERIFY(QTest::qWaitFor([&] { return !main.CheckRunning(); }, 30000));
}

// A check that starts while the rule update asks the server (here straight through the
// scheduler, on an account whose server never answers) keeps the update window shut:
// it would replace the rule module under the check.
void TUpdatesTest::CheckStartedDuringTheRuleCheckKeepsTheWindowShut()
{
    const int port = FreePort();
    const std::string config = (*Home)("pop3.json");
    WriteFileBytes(config, R"({"user": "bob", "password": "secret", "messages": [], "rules": )"
                           R"([{"command": "USER bob", "action": "silent"}]})");
    TTestServer pop3("pop3-scripted.sh", {std::to_string(port), config});
    QVERIFY2(pop3.Started(), pop3.Output().c_str());
    const std::int32_t id = AddAccount(port);
    QVERIFY(id >= 0);
    TfrmMain main;
    main.show();
    bool opened = false;
    QTimer watch;
    connect(&watch, &QTimer::timeout, this, [&] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            opened = true;
            modal->close();
        }
    });
    watch.start(20);
    QTimer::singleShot(0, this, [&] { main.Scheduler().Check({TCheckAccountParas(id, true, false)}); });
    main.Actions().HelpFilterUpdate->trigger();
    QVERIFY(main.CheckRunning());
    QVERIFY(!opened);
    QCOMPARE(Server->Requests("update/0000000107.dat"), 0);
    main.Scheduler().StopAllNow();
    QVERIFY(QTest::qWaitFor([&] { return !main.CheckRunning(); }, 30000));
}

// Both Help commands dial the connection of the default account properties when there is
// none, and hang it up at the end as they ask.
void TUpdatesTest::HelpCommandsDialAndHangUp_data()
{
    QTest::addColumn<bool>("filters");
    QTest::newRow("program") << false;
    QTest::newRow("rules") << true;
}

void TUpdatesTest::HelpCommandsDialAndHangUp()
{
    QFETCH(bool, filters);
    QVERIFY(AddAccount(FreePort()) >= 0);
    {
        TDefaultAccountPropertiesFile file;
        TDefaultAccountPropertiesRecord defaults;
        file.ReadRecord(defaults);
        defaults.General.ConnectionType = 1;
        defaults.General.DialUpIfNotConnected = true;
        defaults.General.DialUpEntry = "Modem";
        defaults.General.AutoHangUp = true;
        file.WriteRecord(defaults);
    }
    const std::string calls = (*Home)("nmcli.log");
    TScopedEnv logTo("NMCLI_LOG", calls);
    TfrmMain main;
    std::string whileOpen;
    TModalAnswerer answer([&](QWidget* modal) {
        whileOpen = ReadFileBytes(calls);
        if (auto* box = qobject_cast<QMessageBox*>(modal))
            box->button(QMessageBox::Ok)->click();
        else
            Button(modal, "btnCancel")->click();
    }, 60000);
    (filters ? main.Actions().HelpFilterUpdate : main.Actions().HelpSoftwareUpdate)->trigger();
    QVERIFY(answer.Answered());
    QVERIFY2(whileOpen.find("connection up id Modem") != std::string::npos, whileOpen.c_str());
    QVERIFY2(whileOpen.find("connection down") == std::string::npos, whileOpen.c_str());
    const std::string after = ReadFileBytes(calls);
    QVERIFY2(after.find("connection down id Modem") != std::string::npos, after.c_str());
}

QTEST_MAIN(TUpdatesTest)
#include "updates_test.moc"
