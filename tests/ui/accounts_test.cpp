// The account dialogs against a real home: the wizard's checks in their order, adding
// an account the main window then checks against Dovecot, the properties dialog's
// ports, timeout label and deactivation, and the manager's active marks and deletion.
#include "app/global_names.h"
#include "app/utilities.h"
#include "checking/check_accounts.h"
#include "checking/trusted_certificates.h"
#include "storage/accounts_file.h"
#include "storage/message_record.h"
#include "storage/general_account_properties.h"
#include "ui/accounts/account_events_info_frame.h"
#include "ui/accounts/account_general_advanced_info_frame.h"
#include "ui/accounts/account_mail_program_info_frame.h"
#include "ui/accounts/account_manager_dialog.h"
#include "ui/accounts/account_properties_dialog.h"
#include "ui/accounts/add_account_dialog.h"
#include "ui/accounts/default_account_properties_dialog.h"
#include "ui/accounts/outgoing_server_dialog.h"
#include "storage/programs_file.h"
#include "ui/common/qt_text.h"
#include "ui/import/import_accounts_wizard.h"
#include "ui/main/account_tree.h"
#include "ui/programs/add_edit_mail_program_dialog.h"
#include "ui/programs/add_edit_webpage_dialog.h"
#include "ui/programs/mail_program_manager_dialog.h"
#include "ui/programs/webpage_manager_dialog.h"
#include "ui/main/main_actions.h"
#include "ui/main/main_window.h"
#include "ui/main/message_views.h"

#include "integration/test_server.h"
#include "support/modal_answerer.h"
#include "support/temp_home.h"
#include "support/widget_helpers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QTreeWidget>
#include <QtTest>

#include <filesystem>
#include <functional>
#include <sstream>
#include <memory>

namespace {

// The POP3 test user's password. StartDovecot gives it to the server, and the wizard test types it
// into the password box.
const char kPassword[] = "secret";

// Clicks the button; when a message box opens, keeps its text and closes it.
QString Click(QPushButton* button)
{
    QString text;
    // Armed before the click, because a modal message box opened by the click keeps click() from
    // returning until something closes it.
    TModalAnswerer answer(PressMessageBoxButton(QMessageBox::Ok, &text), 3000);
    button->click();
    // If the box was already answered inside click(), there is nothing left to wait for.
    if (!answer.Answered())
        answer.Wait();
    return text;
}

// Runs the step; a message box it opens is closed and its text returned, else empty.
QString Refusal(const std::function<void()>& step)
{
    QString text;
    // A repeating 20 ms timer looks for the active modal widget, so a box opened anywhere inside
    // step is found while its own event loop runs. Non-message-box modals are left alone, and the
    // timer stops when it goes out of scope.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            text = box->text();
            box->accept();
        }
    });
    closer.start(20);
    step();
    return text;
}

// Clicks the button, expecting no message box.
void ClickQuietly(QPushButton* button)
{
    // No answerer is armed. This is used only where the page is expected to pass without a box.
    button->click();
}

// Reads the accounts through the command-line tool instead of the window. Each result pairs the
// first tab-separated field, the account id as the tests compare it, with whether the seventh
// field is "1". Lines with fewer than seven fields are skipped.
std::vector<std::pair<int, bool>> ListedAccounts(const std::string& home)
{
    std::vector<std::pair<int, bool>> accounts;
    const TRunResult result = RunCli(home, {"account", "list"});
    std::istringstream lines(result.Out);
    std::string line;
    while (std::getline(lines, line)) {
        std::vector<std::string> fields;
        std::istringstream in(line);
        std::string field;
        while (std::getline(in, field, '\t'))
            fields.push_back(field);
        if (fields.size() >= 7)
            accounts.emplace_back(std::stoi(fields[0]), fields[6] == "1");
    }
    return accounts;
}

} // namespace

class TAccountsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each test function gets a fresh home. cleanup drops the home first and then any server the
    // test started.
    void init() { Home = std::make_unique<TTempHome>(); }
    void cleanup()
    {
        Home.reset();
        Server.reset();
    }

    void WizardRefusesBadInputInOrder();
    void AddedAccountIsCheckedByTheWindow();
    void TimeoutLabel_data();
    void TimeoutLabel();
    void TimeoutSliderKeepsItsSteps();
    void PropertiesPortsAndDeactivation();
    void ManagerMarksAndDeletes();
    void ImportFromRegistryFileSetsPasswords();
    void Pictures();
    void ChineseNamedPathsAreFound();
    void SoundTestReportsAMissingFile();

private:
    int StartDovecot(const std::string& user);
    std::unique_ptr<TTempHome> Home;
    std::unique_ptr<TTestServer> Server;
};

// Starts the POP3 test script on a free port, with a second free port, the user, kPassword and two
// corpus messages. It returns the first port for the account. A failed start aborts the whole run
// and prints the server's output.
int TAccountsTest::StartDovecot(const std::string& user)
{
    const int port = FreePort();
    std::vector<std::string> args = {std::to_string(port), std::to_string(FreePort()), user, kPassword,
                                     std::string(QUORVIX_TEST_DATA) + "/corpus/0035.eml",
                                     std::string(QUORVIX_TEST_DATA) + "/corpus/0009.eml"};
    Server = std::make_unique<TTestServer>("pop3-dovecot.sh", args);
    if (!Server->Started())
        qFatal("%s", Server->Output().c_str());
    return port;
}

// Each page refuses what is wrong on it, one message at a time, in the order the
// fields are checked; a page that passes leads to the next, and the summary lists
// what will be stored.
void TAccountsTest::WizardRefusesBadInputInOrder()
{
    // An existing account named "taken" makes " Taken " fail below. This shows names are compared
    // after trimming and without regard to case.
    Cli(Home->Folder(), {"account", "add", "--name", "taken", "--host", "pop.example.com", "--user", "bob"});
    TfrmAddAccount wizard;
    wizard.show();
    auto* next = Child<QPushButton>(&wizard, "btnNext");
    auto edit = [&](const char* name, const QString& text) { Child<QLineEdit>(&wizard, name)->setText(text); };
    // Each step changes one field, clicks Next, and expects that exact box text or no box, then
    // the page index after the click. Steps build on the ones before them.
    const struct {
        std::function<void()> input;
        QString message; // empty: the page passes
        int pageAfter;
    } steps[] = {
        {[] {}, MessageText(1008), 0},
        {[&] { edit("edtAccountName", " Taken "); }, MessageText(1009, {"Taken"}), 0},
        {[&] { edit("edtAccountName", "mine"); }, MessageText(1103), 0},
        {[&] { edit("edtEmailAddress", " me@example.com "); }, QString(), 1},
        {[&] { edit("edtIncomingHost", "   "); }, MessageText(1010), 1},
        {[&] { edit("edtIncomingHost", "pop.example.com"); }, MessageText(1011), 1},
        {[&] { edit("edtIncomingUserName", "bob"); }, MessageText(1104, {"pop.example.com", "bob"}), 1},
        {[&] { edit("edtIncomingUserName", " bob "); }, QString(), 2},
        {[&] { Child<QComboBox>(&wizard, "cboAllOrTopMsgLines")->setCurrentText("-1"); }, MessageText(1159), 2},
        {[&] { Child<QComboBox>(&wizard, "cboAllOrTopMsgLines")->setCurrentText("0"); }, QString(), 3},
        {[&] { Child<QComboBox>(&wizard, "cboMailProgram")->setCurrentText("/no/such/program"); }, MessageText(1013, {"/no/such/program"}), 3},
        {[&] { Child<QComboBox>(&wizard, "cboMailProgram")->setCurrentText(""); }, QString(), 4},
        {[&] { edit("edtSoundFile", "/no/such.wav"); }, MessageText(1012, {"/no/such.wav"}), 4},
        {[&] { edit("edtSoundFile", ""); }, QString(), 5},
    };
    // Steps run in table order. For example, user "bob" on pop.example.com matches the "taken"
    // account and is refused, while " bob " with spaces moves on to page 2. So user names are
    // compared as typed.
    for (const auto& step : steps) {
        step.input();
        QString shown;
        if (step.message.isEmpty())
            ClickQuietly(next);
        else
            shown = Click(next);
        QCOMPARE(shown, step.message);
        QCOMPARE(wizard.Page(), step.pageAfter);
    }
    // The address was typed with spaces around it, so this shows the wizard trims it.
    QCOMPARE(Child<QLineEdit>(&wizard, "edtEmailAddress")->text(), QStringLiteral("me@example.com"));
    const QString summary = Child<QPlainTextEdit>(&wizard, "memSummary")->toPlainText();
    // Summary lines are a label text followed by the value. The user name keeps its spaces here
    // and in the stored record below.
    QVERIFY2(summary.startsWith(MessageText(1014) + "mine\n"), qPrintable(summary));
    QVERIFY(summary.contains(MessageText(1016) + " bob \n"));
    QVERIFY(summary.contains(MessageText(1165) + MessageText(1166, {"10", "0"})));
    QVERIFY(summary.contains(MessageText(1021) + MessageText(1254)));
    QCOMPARE(next->text(), MessageText(1003));

    // On the last page Next carries the finishing text. Clicking it stores the account and accepts
    // the dialog.
    ClickQuietly(next);
    QCOMPARE(wizard.result(), int(QDialog::Accepted));
    TAccountRecord account;
    QVERIFY(TAccountsFile().FindById(account, wizard.AccountId()));
    QCOMPARE(account.AccountName, std::string("mine"));
    QCOMPARE(account.IncomingUserName, std::string(" bob "));
    QCOMPARE(account.General.Lines, 0);
    QVERIFY(account.General.SoundFile(NewMailEvent).empty());
}

// The Account menu's wizard adds the branch, the tab and the check-menu item, and the
// new account is checked against Dovecot with its password over a secure connection.
void TAccountsTest::AddedAccountIsCheckedByTheWindow()
{
    const int port = StartDovecot("ann");
    TfrmMain window;
    window.show();
    // The home starts empty, so the window shows no account before the wizard runs.
    QCOMPARE(int(window.Views().Accounts().Ids().size()), 0);
    // Fills the wizard once the menu action opens it modally. It sets page 0, clicks to page 1 for
    // the server details, then clicks Next five times: pages 1 to 5 and then finish.
    TModalAnswerer fill([&](QWidget* modal) {
        auto edit = [&](const char* name, const QString& text) { Child<QLineEdit>(modal, name)->setText(text); };
        auto* next = Child<QPushButton>(modal, "btnNext");
        edit("edtAccountName", "ann");
        edit("edtEmailAddress", "ann@example.com");
        next->click();
        edit("edtIncomingHost", "127.0.0.1");
        edit("edtIncomingUserName", "ann");
        edit("edtIncomingPassword", kPassword);
        Child<QCheckBox>(modal, "chkIncomingSecureConnection")->setChecked(true);
        for (int page = 1; page <= 5; ++page)
            next->click();
    });
    window.Actions().AccountAdd->trigger();
    QVERIFY(fill.Wait());
    QCOMPARE(int(window.Views().Accounts().Ids().size()), 1);
    const std::int32_t id = window.Views().Accounts().Ids().front();
    TAccountRecord account;
    QVERIFY(TAccountsFile().FindById(account, id));
    QVERIFY(account.IncomingSecureConnection);
    // The wizard has no port page: the test server listens elsewhere than 110.
    account.IncomingPort = port;
    QVERIFY(TAccountsFile().UpdateAccount(account, id));
    // The server's certificate is copied into the home's certificates folder, so the secure
    // connection to it is accepted during the check.
    std::filesystem::create_directories(HomePath(kCertificatesFolder));
    std::filesystem::copy_file(Server->Folder() + "ssl/cert.pem", HomePath(kCertificatesFolder) + "dovecot.pem");

    // Checks just this account, then waits up to 60 s for the check to finish before reading the
    // inbox.
    window.Scheduler().Check({TCheckAccountParas(id, true, false)});
    QVERIFY(QTest::qWaitFor([&] { return !window.CheckRunning(); }, 60000));
    QVERIFY(window.Views().HasMessages(id, kInboxFolder));
    // The server was given two corpus messages, so the inbox total is 2.
    QCOMPARE(window.Views().Accounts().Find(id)->Totals[kInboxFolder], 2);
}

void TAccountsTest::TimeoutLabel_data()
{
    QTest::addColumn<int>("seconds");
    QTest::addColumn<QString>("text");
    // Seconds split into whole minutes and a remainder, and a zero part is left out. For example,
    // 90 gives 1 minute 30 seconds, while 60 and 300 show minutes only.
    QTest::newRow("30") << 30 << QStringLiteral("30 秒");
    QTest::newRow("60") << 60 << QStringLiteral("1 分");
    QTest::newRow("90") << 90 << QStringLiteral("1 分 30 秒");
    QTest::newRow("270") << 270 << QStringLiteral("4 分 30 秒");
    QTest::newRow("300") << 300 << QStringLiteral("5 分");
}

void TAccountsTest::TimeoutLabel()
{
    QFETCH(int, seconds);
    QFETCH(QString, text);
    QCOMPARE(TfraAccountGeneralAdvancedInfo::TimeoutText(seconds), text);
}

// A drag that stops between two steps (47 s) gives the nearer step, label and value.
void TAccountsTest::TimeoutSliderKeepsItsSteps()
{
    TfraAccountGeneralAdvancedInfo frame;
    auto* slider = frame.findChild<QSlider*>("trckbrTimeout");
    auto* label = frame.findChild<QLabel*>("lblTimeout");
    // Each pair is a dragged value and the value kept, which fits 30 s steps. 47 is 13 from 60 and
    // 17 from 30, so it goes to 60. 44 goes to 30. 75 is exactly halfway and goes up to 90. 120 is
    // already a step.
    const std::pair<int, int> cases[] = {{47, 60}, {44, 30}, {75, 90}, {299, 300}, {120, 120}};
    for (const auto& [dragged, kept] : cases) {
        slider->setValue(dragged);
        QCOMPARE(slider->value(), kept);
        QCOMPARE(label->text(), TfraAccountGeneralAdvancedInfo::TimeoutText(kept));
        // Save stores the snapped value, so the snapping applies to the setting and not only to
        // the label.
        TGeneralAccountProperties properties;
        frame.Save(properties);
        QCOMPARE(properties.Timeout, kept);
    }
}

// The port boxes' "默认" buttons, a port that is no number refused on its tab, the
// connection tab without a phone book, and clearing "active" removing the branch.
void TAccountsTest::PropertiesPortsAndDeactivation()
{
    // Added on port 995 rather than 110, so the incoming default button starts enabled.
    Cli(Home->Folder(), {"account", "add", "--name", "one", "--host", "pop.example.com", "--user", "u", "--port", "995",
                         "--email", "u@example.com"});
    TfrmMain window;
    const std::int32_t id = window.Views().Accounts().Ids().front();
    {
        TfrmAccountProperties dialog(&window, false, id);
        auto* port = Child<QLineEdit>(&dialog, "edtIncomingPort");
        auto* standard = Child<QPushButton>(&dialog, "btnSetIncomingPortAsDefault");
        QVERIFY(standard->isEnabled());
        standard->click();
        QCOMPARE(port->text(), QStringLiteral("110"));
        // With the port at 110 the button turns disabled again.
        QVERIFY(!standard->isEnabled());
        QVERIFY(!Child<QPushButton>(&dialog, "btnSetOutgoingPortAsDefault")->isEnabled());
        QVERIFY(!Child<QWidget>(&dialog, "optDialUp")->isEnabled());
        QVERIFY(Child<QAbstractButton>(&dialog, "optDirect")->isChecked());

        // A non-numeric port is entered while the first tab is showing. OK must refuse it and
        // switch to the tab that holds the port.
        port->setText("x");
        auto* tabs = Child<QTabWidget>(&dialog, "pgctrProperties");
        tabs->setCurrentIndex(0);
        QCOMPARE(Click(Child<QPushButton>(&dialog, "btnOK")), MessageText(1161));
        QCOMPARE(tabs->currentWidget()->objectName(), QStringLiteral("tsAdvanced"));
        port->setText("110");
        // With the incoming port fixed, a negative outgoing port is refused with its own message.
        Child<QLineEdit>(&dialog, "edtOutgoingPort")->setText("-1");
        QCOMPARE(Click(Child<QPushButton>(&dialog, "btnOK")), MessageText(1162));
    }
    // Now through the main window: the selected account's properties open modally, and the
    // answerer clears "active" and confirms.
    TModalAnswerer deactivate([&](QWidget* modal) {
        Child<QCheckBox>(modal, "chkActive")->setChecked(false);
        Child<QPushButton>(modal, "btnOK")->click();
    });
    window.findChild<TAccountTree*>("tvwAccountView")->SelectNode(id, kAccountNode);
    window.Actions().AccountProperties->trigger();
    QVERIFY(deactivate.Wait());
    QVERIFY(window.Views().Accounts().Ids().empty());
    // The branch is gone, but the accounts file keeps the account, marked inactive.
    QCOMPARE(ListedAccounts(Home->Folder()), (std::vector<std::pair<int, bool>>{{id, false}}));
}

// Clearing a row's mark writes it at once; deleting asks first and takes the account's
// files; the window catches up when the manager closes.
void TAccountsTest::ManagerMarksAndDeletes()
{
    // Added as b, A, c, so ids 1, 2, 3 follow the order of adding. The manager's list below is
    // sorted by name regardless of case.
    for (const char* name : {"b", "A", "c"})
        Cli(Home->Folder(), {"account", "add", "--name", name, "--host", "pop.example.com", "--user", name});
    TfrmMain window;
    QCOMPARE(int(window.Views().Accounts().Ids().size()), 3);
    // The window holds the inbox file of the account that goes open.
    const std::string inbox = InboxFilePath(2);
    // Asking for the inbox file of account 2 ("A") creates it, so its removal after deletion can
    // be checked.
    window.Views().Accounts().InboxFile(*window.Views().Accounts().Find(2));
    QVERIFY(FileExists(inbox));
    TModalAnswerer manage([&](QWidget* modal) {
        auto* list = Child<QTreeWidget>(modal, "lvwAccount");
        QCOMPARE(list->topLevelItem(0)->text(1), QStringLiteral("A"));
        QCOMPARE(list->topLevelItem(1)->text(1), QStringLiteral("b"));
        // Unchecking "b" (id 1) is written at once: the tool lists it as inactive while the
        // manager is still open.
        list->topLevelItem(1)->setCheckState(0, Qt::Unchecked);
        QCOMPARE(ListedAccounts(Home->Folder())[0], std::make_pair(1, false));
        list->setCurrentItem(list->topLevelItem(0));
        QString question;
        // The first delete is declined. The question text is kept and all three rows remain.
        TModalAnswerer no(PressMessageBoxButton(QMessageBox::No, &question));
        Child<QPushButton>(modal, "btnDelete")->click();
        QVERIFY(no.Answered() || no.Wait());
        QCOMPARE(question, MessageText(1107));
        QCOMPARE(list->topLevelItemCount(), 3);
        // The second delete is confirmed. "A" goes, and the current row becomes "b", which took
        // its place.
        TModalAnswerer yes(PressMessageBoxButton(QMessageBox::Yes));
        Child<QPushButton>(modal, "btnDelete")->click();
        QVERIFY(yes.Answered() || yes.Wait());
        QCOMPARE(list->topLevelItemCount(), 2);
        QCOMPARE(list->currentItem()->text(1), QStringLiteral("b"));
        Child<QPushButton>(modal, "btnClose")->click();
    });
    window.Actions().AccountManager->trigger();
    QVERIFY(manage.Wait());
    // After the manager closes, the window has dropped account 2 and its inbox file. It shows only
    // account 3, since 1 is inactive.
    QVERIFY(!FileExists(inbox));
    QCOMPARE(window.Views().Accounts().Ids(), (std::vector<std::int32_t>{3}));
    QCOMPARE(ListedAccounts(Home->Folder()), (std::vector<std::pair<int, bool>>{{1, false}, {3, true}}));
}

// The registry file of the home offers only the accounts not yet present; the added one
// opens in the properties dialog on its password, and the window shows it.
void TAccountsTest::ImportFromRegistryFileSetsPasswords()
{
    Cli(Home->Folder(), {"account", "add", "--name", "Work", "--host", "pop.example.com", "--user", "bob",
                         "--email", "bob@example.com"});
    // Builds a registry export with two accounts. "Office" repeats the host and user of the
    // existing "Work" account in other letter case, and "Home" is new.
    const std::string key = "[HKEY_CURRENT_USER\\Software\\Microsoft\\Internet Account Manager\\Accounts\\";
    auto account = [&](const char* n, const char* name, const char* host, const char* user) {
        return key + n + "]\r\n\"Account Name\"=\"" + name + "\"\r\n\"POP3 Server\"=\"" + host +
               "\"\r\n\"POP3 User Name\"=\"" + user + "\"\r\n\"SMTP Email Address\"=\"" + user +
               "@example.com\"\r\n\r\n";
    };
    WriteFileBytes(Home->Folder() + "Data/Registry.reg",
                   "Windows Registry Editor Version 5.00\r\n\r\n" + account("00000001", "Office", "POP.example.com", "BOB") +
                       account("00000002", "Home", "pop.home.example", "alice"));
    TfrmMain window;
    TModalAnswerer wizard([&](QWidget* modal) {
        auto* next = Child<QPushButton>(modal, "btnNext");
        next->click();
        auto* list = Child<QTreeWidget>(modal, "lvwAccount");
        // Only "Home" is offered, so matching against existing accounts ignores the case of host
        // and user.
        QCOMPARE(list->topLevelItemCount(), 1);
        QCOMPARE(list->topLevelItem(0)->text(0), QStringLiteral("Home"));
        next->click();
        QVERIFY(Child<QCheckBox>(modal, "chkSetPasswordNow")->isChecked());
        // Answers the properties dialog that the last Next opens because set-password-now is
        // checked. The dialog must open on the server tab with focus in the password box.
        TModalAnswerer password([&](QWidget* properties) {
            auto* tabs = Child<QTabWidget>(properties, "pgctrProperties");
            QCOMPARE(tabs->currentWidget()->objectName(), QStringLiteral("tsServer"));
            auto* box = Child<QLineEdit>(properties, "edtIncomingPassword");
            QCOMPARE(properties->focusWidget(), box);
            box->setText("pw");
            Child<QPushButton>(properties, "btnOK")->click();
        });
        next->click();
        QVERIFY(password.Answered() || password.Wait());
    });
    window.Actions().AccountImport->trigger();
    QVERIFY(wizard.Wait());
    // The window now holds Work and Home, and the last id is the imported account.
    QCOMPARE(int(window.Views().Accounts().Ids().size()), 2);
    TAccountRecord added;
    QVERIFY(TAccountsFile().FindById(added, window.Views().Accounts().Ids().back()));
    QCOMPARE(added.AccountName, std::string("Home"));
    QCOMPARE(added.IncomingPassword, std::string("pw"));
}

// Every page of every account dialog as a picture, into the folder QUORVIX_SCREENSHOTS
// names, for a person to look at.
void TAccountsTest::Pictures()
{
    const QString folder = qEnvironmentVariable("QUORVIX_SCREENSHOTS");
    // Skipped unless the variable names a folder, so ordinary runs write no pictures.
    if (folder.isEmpty())
        QSKIP("QUORVIX_SCREENSHOTS names no folder");
    Cli(Home->Folder(), {"account", "add", "--name", "工作邮箱", "--host", "pop.example.com", "--user", "u",
                         "--email", "u@example.com"});
    // Shows the widget and waits 50 ms so it is laid out and painted before grabbing. A failed
    // save records a failure.
    auto save = [&](QWidget* w, const QString& name) {
        w->show();
        QTest::qWait(50);
        QVERIFY(w->grab().save(folder + "/" + name + ".png"));
    };
    {
        TfrmAddAccount wizard;
        // Grown to at least its size hint so no page is cut off in the pictures.
        wizard.resize(wizard.sizeHint().expandedTo(wizard.size()));
        Child<QLineEdit>(&wizard, "edtAccountName")->setText("家庭邮箱");
        Child<QLineEdit>(&wizard, "edtEmailAddress")->setText("me@example.com");
        Child<QLineEdit>(&wizard, "edtIncomingHost")->setText("pop.example.net");
        Child<QLineEdit>(&wizard, "edtIncomingUserName")->setText("me");
        for (int page = 0; page < TfrmAddAccount::kPageCount; ++page) {
            save(&wizard, QString("add-account-%1").arg(page));
            Child<QPushButton>(&wizard, "btnNext")->click();
        }
    }
    {
        // Opens account 1, the one added above under a Chinese name.
        TfrmAccountProperties dialog(nullptr, false, 1);
        auto* tabs = Child<QTabWidget>(&dialog, "pgctrProperties");
        for (int tab = 0; tab < tabs->count(); ++tab) {
            tabs->setCurrentIndex(tab);
            save(&dialog, QString("account-properties-%1").arg(tab));
        }
    }
    {
        TfrmAccountManager manager(nullptr);
        save(&manager, "account-manager");
    }
    {
        TfrmDefaultAccountProperties dialog(nullptr);
        auto* tabs = Child<QTabWidget>(&dialog, "pgctrProperties");
        for (int tab = 0; tab < tabs->count(); ++tab) {
            tabs->setCurrentIndex(tab);
            save(&dialog, QString("default-account-properties-%1").arg(tab));
        }
    }
    {
        TfrmOutgoingServerProperties dialog(nullptr, false, "smtp-user", "x");
        save(&dialog, "outgoing-server");
    }
    // A webpage entry is stored first, so the edit-webpage dialog has an existing id to open.
    TProgramRecord webpage;
    webpage.Kind = kWebpageKind;
    webpage.Name = "网络邮箱";
    webpage.Target = "https://mail.example.com/";
    QVERIFY(TProgramsFile().AddProgram(webpage));
    // Each dialog is created, pictured and deleted in turn.
    for (auto [dialog, name] : std::initializer_list<std::pair<QDialog*, const char*>>{
             {new TfrmImportAccountsWizard, "import-accounts"},
             {new TfrmMailProgramManager, "mail-program-manager"},
             {new TfrmAddEditMailProgram(nullptr, -1), "mail-program"},
             {new TfrmWebpageManager, "web-page-manager"},
             {new TfrmAddEditWebpage(nullptr, webpage.Id), "web-page"}}) {
        save(dialog, name);
        delete dialog;
    }
}

// Paths are the file system's bytes: a program and a sound in folders with Chinese names
// are found and stored as the file system names them.
void TAccountsTest::ChineseNamedPathsAreFound()
{
    namespace fs = std::filesystem;
    const std::string program = (*Home)("程序/邮件");
    const std::string sound = (*Home)("声音/叮.wav");
    fs::create_directories((*Home)("程序"));
    fs::create_directories((*Home)("声音"));
    WriteFileBytes(program, "#!/bin/sh\n");
    // The script is made executable for its owner. The sound only needs to exist, holding four
    // bytes.
    fs::permissions(program, fs::perms::owner_all);
    WriteFileBytes(sound, "RIFF");

    TfraAccountMailProgramInfo mail;
    mail.Load(TGeneralAccountProperties());
    Child<QComboBox>(&mail, "cboMailProgram")->setCurrentText(QString::fromStdString(program));
    // Refusal catches any box that Validate opens, so an empty text means no box. The QVERIFY
    // inside checks that Validate passed.
    QCOMPARE(Refusal([&] { QVERIFY(mail.Validate()); }), QString());
    TGeneralAccountProperties saved;
    mail.Save(saved);
    // Compared as raw bytes, so any change of encoding between the box text and the stored path
    // would show up.
    QCOMPARE(QByteArray::fromStdString(saved.MailProgram), QByteArray::fromStdString(program));

    TfraAccountEventsInfo events;
    events.Load(TGeneralAccountProperties());
    Child<QLineEdit>(&events, "edtSoundFile")->setText(QString::fromStdString(sound));
    QCOMPARE(Refusal([&] { QVERIFY(events.Validate()); }), QString());
    events.Save(saved);
    QCOMPARE(QByteArray::fromStdString(saved.SoundFile(0)), QByteArray::fromStdString(sound));

    TfrmAddEditMailProgram dialog(nullptr, -1);
    Child<QLineEdit>(&dialog, "edtName")->setText(QStringLiteral("邮件"));
    Child<QLineEdit>(&dialog, "edtTarget")->setText(QString::fromStdString(program));
    // The add-program dialog must accept with no box and store the program under its exact path,
    // found again by target.
    QCOMPARE(Refusal([&] { Child<QPushButton>(&dialog, "btnOK")->click(); }), QString());
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    std::int32_t id = -1;
    QVERIFY(TProgramsFile().FindProgramByTarget(kMailProgramKind, program, id));
}

// 测试 on a sound that is gone says so; the stored name passes the page's own check.
void TAccountsTest::SoundTestReportsAMissingFile()
{
    // Default properties already name a sound file. Deleting it makes the test button meet a
    // missing file.
    TGeneralAccountProperties properties;
    const std::string gone = properties.SoundFile(0);
    std::filesystem::remove(gone);
    TfraAccountEventsInfo events;
    events.Load(properties);
    events.show();
    QCOMPARE(Refusal([&] { Child<QPushButton>(&events, "btnSoundFileTest")->click(); }),
             MessageText(1012, {QString::fromStdString(gone)}));
}

// QTEST_MAIN runs the slots under a QApplication, which the dialogs and widgets need.
QTEST_MAIN(TAccountsTest)
#include "accounts_test.moc"
