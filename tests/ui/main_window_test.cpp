// The main window as the check host against real servers on loopback: rows arrive in
// the views while a check runs, killed messages leave the inbox views, captions,
// counts and the status bar follow, inbox files stay within their limit, and a check
// that hangs can be stopped without blocking the window.
#include "app/open_with_retry.h"
#include "app/settings.h"
#include "app/string_table.h"
#include "checking/check_accounts.h"
#include "platform/codec.h"
#include "storage/accounts_file.h"
#include "ui/common/qt_text.h"
#include "ui/main/account_tree.h"
#include "ui/main/check_status_tabs.h"
#include "ui/main/main_actions.h"
#include "ui/main/main_window.h"
#include "ui/main/message_list_model.h"
#include "ui/main/message_views.h"

#include "integration/test_server.h"
#include "support/cli_output.h"
#include "support/modal_answerer.h"
#include "support/scoped_env.h"
#include "support/temp_home.h"
#include "support/widget_helpers.h"

#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTextEdit>
#include <QToolBar>
#include <QTreeView>
#include <QtTest>

#include <map>
#include <memory>
#include <set>

namespace {

const char kPassword[] = "secret";
// Ten messages stay (two from friends, one suspicious, one spam); two are killed.
const char* const kCorpus[] = {"0035", "0009", "0037", "0011", "0039", "0013",
                               "0045", "0014", "0028", "0075", "0029", "0102"};

// Node indexes of the all-accounts branch.
constexpr int kAllRoot = 0, kAllInbox = 1, kAllFriends = 4, kAllSpam = 5, kAllSuspicious = 6, kAllSpamOrSuspicious = 7,
              kAllKilled = 8;

// account id, position -> folder, flags, as quorvix-cli lists them.
std::map<std::pair<int, long long>, std::pair<int, int>> ListedByCli(const std::string& home)
{
    std::map<std::pair<int, long long>, std::pair<int, int>> listed;
    const TRunResult result = RunCli(home, {"messages", "list"});
    for (const auto& fields : OutputRows(result.Out))
        listed[{std::stoi(fields[0]), std::stoll(fields[1])}] = {std::stoi(fields[2]), std::stoi(fields[3])};
    return listed;
}

} // namespace

class TMainWindowTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        Home = std::make_unique<TTempHome>();
    }
    void cleanup()
    {
        Home.reset();
        Server.reset();
    }

    void LiveRowsCountsAndLimitOfOpenInboxes();
    void StopAndForceStopAgainstASilentServer();
    void LayoutSurvivesARestart();
    void HelpOpensTheWebPagesThatHaveAnAddress();
    void AFileThatCannotBeOpenedEndsTheWindow();
    void AccountMenuOffersTheAccountsProgramAndPage();
    void EveryCheckLogHasTheMenu();
    void ToolbarAndToolsImportOfferEveryCommand();
    void EnterKeepsWhatADeleteQuestionWouldRemove();

private:
    // Dovecot with the corpus for every user; one account per user.
    void StartDovecot(const std::vector<std::string>& users);
    void AddRules();
    static void WaitForBatch(TfrmMain& window);
    static void Select(TfrmMain& window, int nodeIndex);
    static QString CountsPanel(TfrmMain& window);
    static QString Caption(TfrmMain& window, int nodeIndex);
    static bool Bold(TfrmMain& window, int nodeIndex);

    std::unique_ptr<TTempHome> Home;
    std::unique_ptr<TTestServer> Server;
};

void TMainWindowTest::StartDovecot(const std::vector<std::string>& users)
{
    const int port = FreePort();
    std::string list;
    for (const std::string& user : users)
        list += (list.empty() ? "" : ",") + user;
    std::vector<std::string> args = {std::to_string(port), std::to_string(FreePort()), list, kPassword};
    for (const char* n : kCorpus)
        args.push_back(std::string(QUORVIX_TEST_DATA) + "/corpus/" + n + ".eml");
    Server = std::make_unique<TTestServer>("pop3-dovecot.sh", args);
    QVERIFY2(Server->Started(), Server->Output().c_str());
    for (const std::string& user : users)
        Cli(Home->Folder(), {"account", "add", "--name", user, "--host", "127.0.0.1", "--port", std::to_string(port),
                             "--user", user, "--password-stdin", "--read-mode", "3", "--email", user + "@example.com"},
            std::string(kPassword) + "\n");
}

void TMainWindowTest::AddRules()
{
    Cli(Home->Folder(), {"filters", "add", "--type", "1", "--condition", "1", "--value", "refinance", "--action", "3"});
    Cli(Home->Folder(), {"filters", "add", "--type", "1", "--condition", "1", "--value", "warez", "--action", "2"});
    Cli(Home->Folder(), {"filters", "add", "--type", "1", "--condition", "2", "--value", "guaranteed", "--action", "1"});
    Cli(Home->Folder(),
        {"filters", "add", "--type", "1", "--condition", "1", "--value", "verify your account", "--action", "3"});
    Cli(Home->Folder(), {"friends", "add", "robin.hill@baesystems.com"});
    Cli(Home->Folder(), {"friends", "add", "--domain", "DeepEddy.Com"});
}

void TMainWindowTest::WaitForBatch(TfrmMain& window)
{
    QVERIFY(QTest::qWaitFor([&] { return !window.CheckRunning(); }, 120000));
}

void TMainWindowTest::Select(TfrmMain& window, int nodeIndex)
{
    QVERIFY(window.findChild<TAccountTree*>("tvwAccountView")->SelectNodeIndex(nodeIndex));
}

QString TMainWindowTest::CountsPanel(TfrmMain& window)
{
    return window.statusBar()->findChildren<QLabel*>().value(0)->text();
}

QString TMainWindowTest::Caption(TfrmMain& window, int nodeIndex)
{
    auto* tree = window.findChild<TAccountTree*>("tvwAccountView");
    tree->SelectNodeIndex(nodeIndex);
    return tree->currentItem()->text(0);
}

bool TMainWindowTest::Bold(TfrmMain& window, int nodeIndex)
{
    auto* tree = window.findChild<TAccountTree*>("tvwAccountView");
    tree->SelectNodeIndex(nodeIndex);
    return tree->currentItem()->font(0).bold();
}

// Three accounts on one Dovecot, at most one inbox file open: a check of all accounts
// adds rows live to the inbox of all accounts, killed messages never stay there, the
// views and counts agree with quorvix-cli, and they stay right over node switches and
// a restart.
void TMainWindowTest::LiveRowsCountsAndLimitOfOpenInboxes()
{
    StartDovecot({"ann", "bob", "cid"});
    AddRules();
    TSettings().SetMaxOpenedInboxFileCount(1);
    {
        TfrmMain window;
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        Select(window, kAllInbox);
        TMessageListModel& model = window.MessageModel();
        QCOMPARE(model.rowCount(), 0);
        int inserted = 0, removed = 0, resets = 0;
        connect(&model, &QAbstractItemModel::rowsInserted, this, [&] { ++inserted; });
        connect(&model, &QAbstractItemModel::rowsRemoved, this, [&] { ++removed; });
        connect(&model, &QAbstractItemModel::modelReset, this, [&] { ++resets; });

        QTest::keyClick(&window, Qt::Key_K, Qt::ControlModifier);
        QVERIFY(window.CheckRunning());
        // A message box opened during the check: its own event loop carries the check's
        // calls until the batch has ended.
        int insertedWhileBoxOpen = 0;
        {
            TModalAnswerer ok(
                [&](QWidget* box) {
                    const int before = inserted;
                    QVERIFY(QTest::qWaitFor([&] { return !window.CheckRunning(); }, 120000));
                    insertedWhileBoxOpen = inserted - before;
                    static_cast<QMessageBox*>(box)->button(QMessageBox::Ok)->click();
                },
                130000);
            QTimer::singleShot(0, &window, [&] { QMessageBox::information(&window, "Quorvix", "..."); });
            QVERIFY(ok.Wait());
        }
        QVERIFY(insertedWhileBoxOpen > 0);
        WaitForBatch(window);

        // Rows came one by one into the list that was shown; it was never refilled.
        QCOMPARE(resets, 0);
        QCOMPARE(inserted - removed, 30);
        QCOMPARE(model.rowCount(), 30);
        QCOMPARE(window.Views().Accounts().OpenCount(), 1);
        QCOMPARE(CountsPanel(window), QStringLiteral("30 封邮件，30 封未读"));

        const auto listed = ListedByCli(Home->Folder());
        QCOMPARE(int(listed.size()), 36);
        std::set<std::pair<int, long long>> shown;
        for (int i = 0; i < model.rowCount(); ++i)
            shown.insert({model.Row(i).AccountId, model.Row(i).Position});
        for (const auto& [key, value] : listed)
            QCOMPARE(shown.count(key) == 1, value.first == kInboxFolder);

        const struct {
            int node;
            int rows;
        } views[] = {{kAllFriends, 6}, {kAllSpam, 3}, {kAllSuspicious, 3}, {kAllSpamOrSuspicious, 6}, {kAllKilled, 6}};
        for (const auto& view : views) {
            Select(window, view.node);
            QCOMPARE(model.rowCount(), view.rows);
        }
        QCOMPARE(Caption(window, kAllRoot), QStringLiteral("所有帐户(30)"));
        QVERIFY(Bold(window, kAllRoot));
        QCOMPARE(Caption(window, kAllInbox), QStringLiteral("收件箱(30)"));
        QCOMPARE(Caption(window, kAllKilled), QStringLiteral("已杀除邮件(6)"));
        QCOMPARE(Caption(window, kAllSpam), QStringLiteral("垃圾邮件"));
        QVERIFY(!Bold(window, kAllSpam));
        // Every account's branch, switching back and forth with one inbox open.
        for (int round = 0; round < 3; ++round)
            for (int branch = 1; branch <= 3; ++branch) {
                Select(window, branch * 12 + kAllInbox);
                QCOMPARE(model.rowCount(), 10);
                QCOMPARE(CountsPanel(window), QStringLiteral("10 封邮件，10 封未读"));
                QCOMPARE(window.Views().Accounts().OpenCount(), 1);
            }
        auto* log = window.findChild<TCheckStatusTabs*>("pgctrCheckStatus");
        QVERIFY(log->Log(-1).contains(QStringLiteral("检查 ann 完毕")));
        window.close();
    }
    // After a restart the counts come from the inbox headers.
    TfrmMain window;
    for (int branch = 1; branch <= 3; ++branch) {
        Select(window, branch * 12 + kAllRoot);
        QCOMPARE(Caption(window, branch * 12 + kAllKilled), QStringLiteral("已杀除邮件(2)"));
        QCOMPARE(Caption(window, branch * 12 + kAllInbox), QStringLiteral("收件箱(10)"));
    }
    Select(window, kAllRoot);
    QCOMPARE(CountsPanel(window), QStringLiteral("30 封邮件，30 封未读"));
}

// A server that stops answering: stop asks, force stop (after its question) gives the
// thread up while the window keeps running its event loop, and the next check stores
// every message once.
void TMainWindowTest::StopAndForceStopAgainstASilentServer()
{
    const int port = FreePort();
    std::string messages;
    for (const char* n : {"0001", "0002", "0027"})
        messages += std::string(messages.empty() ? "" : ", ") + "\"" + QUORVIX_TEST_DATA + "/pop3/" + n + ".eml\"";
    const std::string config = (*Home)("pop3.json");
    WriteFileBytes(config, R"({"user": "bob", "password": "secret", "messages": [)" + messages
                               + R"(], "rules": [{"command": "LIST 3", "action": "silent", "times": 1}]})");
    Server = std::make_unique<TTestServer>("pop3-scripted.sh", std::vector<std::string>{std::to_string(port), config});
    QVERIFY2(Server->Started(), Server->Output().c_str());
    Cli(Home->Folder(), {"account", "add", "--name", "Work", "--host", "127.0.0.1", "--port", std::to_string(port),
                         "--user", "bob", "--password-stdin", "--read-mode", "3", "--timeout", "300"},
        std::string(kPassword) + "\n");

    std::int32_t id = 0;
    QVERIFY(TAccountsFile().FindIdByName("Work", id));
    TfrmMain window;
    window.show();
    Select(window, 12);
    TMainActions& actions = window.Actions();
    auto* log = window.findChild<TCheckStatusTabs*>("pgctrCheckStatus");
    actions.AccountCheck->trigger();
    QVERIFY(QTest::qWaitFor([&] { return log->Log(id).contains(QStringLiteral("正读取第 3 封邮件信息")); }, 30000));
    QVERIFY(actions.AccountStop->isEnabled() && actions.AccountForceStop->isEnabled());

    // The window keeps running while the force stop waits for the thread.
    int ticks = 0;
    QTimer ticker;
    connect(&ticker, &QTimer::timeout, this, [&] { ++ticks; });
    ticker.start(100);
    {
        QString question;
        TModalAnswerer yes(PressMessageBoxButton(QMessageBox::Yes, &question));
        actions.AccountForceStop->trigger();
        QVERIFY(yes.Answered());
        QCOMPARE(question, MessageText(1391));
    }
    QVERIFY(ticks > 10);
    QVERIFY(!window.CheckRunning());
    QVERIFY(log->Log(id).contains(QStringLiteral("用户强行停止检查")));

    actions.AccountCheck->trigger();
    QVERIFY(QTest::qWaitFor([&] { return !window.CheckRunning() && log->Log(id).contains(QStringLiteral("检查完毕")); },
                            60000));
    Select(window, 12 + kAllInbox);
    QCOMPARE(window.MessageModel().rowCount(), 3);
    QCOMPARE(TInboxFile(id).ReadRecordCount(), 3u);
}

// The Help menu's web pages: on while their address is set, opened with the system's
// opener.
void TMainWindowTest::HelpOpensTheWebPagesThatHaveAnAddress()
{
    const std::string bin = (*Home)("bin/");
    std::filesystem::create_directories(bin);
    WriteFileBytes(bin + "xdg-open", "#!/bin/sh\necho \"$1\" >> \"${0%/*}/opened\"\n");
    std::filesystem::permissions(bin + "xdg-open", std::filesystem::perms::owner_all);
    TScopedEnv path("PATH", bin);
    TSettings().SetHomePageURL("https://quorvix.example/");
    TSettings().SetFaqPageURL("https://quorvix.example/faq");
    TfrmMain window;
    TMainActions& actions = window.Actions();
    QVERIFY(actions.HelpHomePage->isEnabled());
    QVERIFY(!actions.HelpMakerHomePage->isEnabled());
    actions.HelpHomePage->trigger();
    actions.HelpFaqPage->trigger();
    const auto opened = [&] {
        std::string text = ReadFileBytes(bin + "opened");
        return text.size() == 53 && text.find("https://quorvix.example/\n") != std::string::npos &&
               text.find("https://quorvix.example/faq\n") != std::string::npos;
    };
    QVERIFY(QTest::qWaitFor(opened, 10000));
}

// Sort column and direction, column widths and window bounds come back at the next
// start; bounds off the work area give way to the whole work area.
void TMainWindowTest::LayoutSurvivesARestart()
{
    TSettings().SetMainFormWindowState(0);
    const QRect bounds(40, 30, 700, 500);
    {
        TfrmMain window;
        window.show();
        window.setGeometry(bounds);
        QTest::qWait(50);
        window.Actions().SortColumn[kSubjectColumn]->trigger();
        window.Actions().SortAscending->trigger();
        auto* list = window.findChild<QTreeView*>("lvwMessageView");
        list->header()->resizeSection(kReasonColumn, 222);
        window.close();
    }
    {
        TfrmMain window;
        QCOMPARE(window.MessageModel().SortColumn(), int(kSubjectColumn));
        QVERIFY(!window.MessageModel().SortDescending());
        QCOMPARE(window.findChild<QTreeView*>("lvwMessageView")->header()->sectionSize(kReasonColumn), 222);
        QCOMPARE(window.geometry().size(), bounds.size());
        QCOMPARE(window.geometry().topLeft(), bounds.topLeft());
    }
    TSettings().SetMainFormLeft(-500);
    TfrmMain window;
    QCOMPARE(window.geometry(), window.screen()->availableGeometry());
}

// The fatal-error path the program wires at start: the text is shown, the checks stop
// and the window closes through its own ending.
void TMainWindowTest::AFileThatCannotBeOpenedEndsTheWindow()
{
    TfrmMain window;
    window.show();
    SetFatalErrorHandler([&window](const std::string& text) { window.EndWithFatalError(ToQString(text)); });
    QString shown;
    {
        TModalAnswerer ok(PressMessageBoxButton(QMessageBox::Ok, &shown));
        FatalErrorAndClose(LoadMessageText(1317));
        QVERIFY(ok.Wait());
    }
    SetFatalErrorHandler(nullptr);
    QCOMPARE(shown, MessageText(1317));
    QVERIFY(QTest::qWaitFor([&] { return !window.isVisible(); }, 5000));
}

// Account ▸ run and browse show the selected account's own mail program and web page,
// and nothing on all accounts or an account without them.
void TMainWindowTest::AccountMenuOffersTheAccountsProgramAndPage()
{
    TAccountRecord account;
    account.AccountName = "Work";
    account.General.MailProgram = "/usr/bin/true";
    QVERIFY(TAccountsFile().AddAccount(account));
    TAccountRecord plain;
    plain.AccountName = "Home";
    plain.IncomingHost = "pop.example.com";
    QVERIFY(TAccountsFile().AddAccount(plain));
    TfrmMain window;
    TMainActions& actions = window.Actions();
    Select(window, 12);
    QVERIFY(actions.AccountRunMailProgram->isVisible());
    QCOMPARE(actions.AccountRunMailProgram->text(), QStringLiteral("/usr/bin/true"));
    QVERIFY(!actions.AccountBrowseWebpage->isVisible());
    Select(window, 24);
    QVERIFY(!actions.AccountRunMailProgram->isVisible());
    Select(window, kAllRoot);
    QVERIFY(!actions.AccountRunMailProgram->isVisible());
}

// Right-clicking any check log, an account's as well as all accounts', shows the check
// log menu; also for an account that became active while the window runs.
void TMainWindowTest::EveryCheckLogHasTheMenu()
{
    TAccountRecord work;
    work.AccountName = "Work";
    QVERIFY(TAccountsFile().AddAccount(work));
    TfrmMain window;
    window.show();
    TAccountRecord later;
    later.AccountName = "Later";
    later.IncomingHost = "pop.example.com";
    QVERIFY(TAccountsFile().AddAccount(later));
    window.AccountsChanged({later.Id});
    auto* logs = window.findChild<TCheckStatusTabs*>("pgctrCheckStatus");
    for (const std::int32_t id : {std::int32_t(TAccountMap::kAllAccounts), work.Id, later.Id}) {
        logs->ShowAccount(id);
        QString shown;
        QTimer closer;
        connect(&closer, &QTimer::timeout, this, [&] {
            if (QWidget* popup = QApplication::activePopupWidget()) {
                shown = popup->objectName();
                popup->close();
            }
        });
        closer.start(20);
        Q_EMIT logs->Editor(id)->customContextMenuRequested(QPoint(5, 5));
        closer.stop();
        QCOMPARE(shown, QStringLiteral("pmnuCheckStatus"));
    }
}

// The tool bar holds every button in its order (更新规则 among them, as the guide says),
// and 工具 ▸ 导入 ▸ 朋友邮件地址 opens the friend import.
void TMainWindowTest::ToolbarAndToolsImportOfferEveryCommand()
{
    TfrmMain window;
    QStringList buttons;
    for (QAction* action : window.findChild<QToolBar*>("tlbrMain")->actions())
        if (!action->isSeparator())
            buttons << action->text();
    QCOMPARE(buttons.join(u' '), QStringLiteral("检查所有 检查邮件 停止检查 杀除 添加规则 添加朋友 应用规则 "
                                                "邮件规则 朋友 更新规则 邮件程序 选项 帮助"));
    TMainActions& a = window.Actions();
    QVERIFY(a.ToolUpdateFilters->isEnabled());
    QStringList imports;
    for (QAction* action : window.findChild<QMenu*>("mnuToolsImport")->actions())
        imports << action->text();
    QCOMPARE(imports, QStringList({QStringLiteral("自动搜索邮件处理程序(&E)"), QStringLiteral("朋友邮件地址(&F)...")}));
    QString title;
    TModalAnswerer wizard([&](QWidget* modal) {
        title = modal->windowTitle();
        modal->close();
    });
    a.ToolsImportFriends->trigger();
    QVERIFY(wizard.Answered());
    QCOMPARE(title, QStringLiteral("导入朋友邮件地址"));
}

// Questions that delete for good have No as their default: Enter at 删除 or at
// 清空服务器上的收件箱 keeps the account and asks the server for nothing.
void TMainWindowTest::EnterKeepsWhatADeleteQuestionWouldRemove()
{
    TAccountRecord account;
    account.AccountName = "Work";
    QVERIFY(TAccountsFile().AddAccount(account));
    TfrmMain window;
    window.show();
    Select(window, 12);
    for (QAction* command : {window.Actions().AccountDelete, window.Actions().AccountClearServerInbox}) {
        QString text;
        TModalAnswerer answer([&](QWidget* modal) {
            text = static_cast<QMessageBox*>(modal)->text();
            QTest::keyClick(modal, Qt::Key_Return);
        });
        QMetaObject::invokeMethod(command, &QAction::trigger, Qt::QueuedConnection);
        QVERIFY(answer.Wait());
        QVERIFY2(text.contains(QStringLiteral("不能恢复")), qPrintable(text));
    }
    QVERIFY(TAccountsFile().AccountExists(account.Id));
    QVERIFY(window.Views().Accounts().Find(account.Id));
    QVERIFY(!window.CheckRunning());
}

QTEST_MAIN(TMainWindowTest)
#include "main_window_test.moc"
