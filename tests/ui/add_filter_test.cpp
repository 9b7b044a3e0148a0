// The add-filter wizard: pages offered by what a message has, selections of at most 63
// code-page bytes, the country path, "高级" with the full rule dialog, and a rule made
// from a checked message that kills the next such message on a real server.
#include "app/global_names.h"
#include "app/string_table.h"
#include "checking/check_accounts.h"
#include "filtering/countries_file.h"
#include "filtering/filters_file.h"
#include "storage/accounts_file.h"
#include "ui/common/qt_text.h"
#include "ui/main/account_tree.h"
#include "ui/main/main_window.h"
#include "ui/main/message_actions.h"
#include "ui/main/message_list_model.h"
#include "ui/rules/add_filter_wizard.h"
#include "ui/rules/header_filter_dialog.h"

#include "integration/test_server.h"
#include "support/cli_output.h"
#include "support/modal_answerer.h"
#include "support/temp_home.h"
#include "support/widget_helpers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTreeView>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// A subject of 64 ASCII letters, a blank and 32 Chinese characters (two bytes each).
const QString kSubject = QString(64, QLatin1Char('x')) + QLatin1Char(' ') + QString(32, QChar(0x4E2D));

// Builds the message most tests open the wizard on. It has two Received fields, with the first
// folded onto a tab-indented second line, then From, Reply-To, To and Subject, and a single plain
// text part. It returns a new record on each call, so no wizard sees a record another wizard has
// changed.
TMessageRecord SampleMessage()
{
    TMessageRecord m;
    // Six fields in all. The header list later shows exactly six rows (row 2 From, row 3 Reply-To,
    // row 5 Subject), so the folded continuation is not a row of its own. For this message the
    // country page offers the codes cn and de.
    m.SetHeaderText("Received: from relay.example.cn (relay.example.cn [10.1.2.3])\r\n"
                    "\tby mx.example.com; Mon, 7 Oct 2024 10:00:00 +0000\r\n"
                    "Received: from smtp.example.de (smtp.example.de [10.4.5.6]) by relay.example.cn\r\n"
                    "From: Ann <ann@mail.example.cn>\r\n"
                    "Reply-To: sales@example.net\r\n"
                    "To: bob@example.com\r\n"
                    "Subject: " + FromQString(kSubject));
    // The body's first word, "Buy", is what the command-line comparison selects from the original
    // text, and the rule stores it as "buy".
    m.AddTextPart({0, 0, "Content-Type: text/plain", "Buy now.\r\nCheap watches here."});
    m.PreferredTextPart = 1;
    return m;
}

// Selects length characters from start in the view.
void SelectText(QPlainTextEdit* view, int start, int length)
{
    // textCursor() hands back a copy, so the selection only takes effect once the moved cursor is
    // set back on the view. Moving to start and then to start + length with KeepAnchor leaves the
    // anchor at start: start 0 and length 14 selects characters 0 to 13.
    QTextCursor cursor = view->textCursor();
    cursor.setPosition(start);
    cursor.setPosition(start + length, QTextCursor::KeepAnchor);
    view->setTextCursor(cursor);
}

// Runs the button's handler through click(), without a real mouse press; where the focus has to
// leave the subject box, the tests use QTest::mouseClick instead.
void Click(QWidget* dialog, const char* button)
{
    Child<QPushButton>(dialog, button)->click();
}

// Index of the wizard's current page; in these tests 2 is the subject page and 6 the closing page,
// whose Next button reads MessageText(1003).
int Page(QWidget* dialog)
{
    return Child<QStackedWidget>(dialog, "pgctrWizard")->currentIndex();
}

// Presses Next and answers the warning it shows; the warning's text, or empty when
// none came.
QString NextWithWarning(QWidget* dialog)
{
    QString text;
    // The answerer is armed before Next is pressed and accepts whatever message box comes, keeping
    // its text.
    TModalAnswerer answer([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        QVERIFY(box);
        text = box->text();
        box->accept();
    });
    // The click is queued with a zero timer so that it runs inside the event loop Wait() spins;
    // clicked directly, Next would open its modal warning and block here before anything waits to
    // answer it.
    QTimer::singleShot(0, dialog, [dialog] { Click(dialog, "btnNext"); });
    answer.Wait();
    return text;
}

// The stored bytes of the rule at the position.
std::string RuleBytes(std::int64_t position)
{
    // Positions are byte offsets into the filters file, which holds fixed-size records, so the
    // rule is the kRecordSize bytes starting there. The whole file is read on each call.
    return ReadFileBytes(FiltersFilePath()).substr(static_cast<std::size_t>(position), TFilterRecord::kRecordSize);
}

// Makes the wizard's window the active one, as a user's would be: only then does moving
// the focus off a line edit drop its selection.
void Activate(QWidget* wizard)
{
    // show() has to come first, as a hidden window cannot be activated, and the wait confirms the
    // window manager really made it active.
    wizard->show();
    wizard->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(wizard));
}

} // namespace

class TAddFilterTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A fresh temporary home for each test keeps the rules, countries and accounts files one test
    // writes out of the next.
    void init() { Home = std::make_unique<TTempHome>(); }
    void cleanup()
    {
        Home.reset();
        // Only the last test sets Server; in the others it is null and the reset does nothing.
        Server.reset();
    }

    void PagesFollowTheMessage()
    {
        // With every field the wizard looks for present, all five choices are enabled and the
        // sender choice starts checked.
        TfrmAddFilter wizard(nullptr, SampleMessage());
        for (const char* option :
             {"optSenderFilter", "optSubjectFilter", "optMessageTextFilter", "optCountryFilter", "optHeaderFilter"})
            QVERIFY2(Child<QRadioButton>(&wizard, option)->isEnabled(), option);
        QVERIFY(Child<QRadioButton>(&wizard, "optSenderFilter")->isChecked());
        // The compressed text comes first.
        QCOMPARE(Child<QTabWidget>(&wizard, "pgctrMessageText")->count(), 2);
        QCOMPARE(Child<QTabWidget>(&wizard, "pgctrMessageText")->currentWidget()->objectName(),
                 QStringLiteral("tabCompressedMessageText"));
        // The sender list has one row per address field, From first, then Reply-To; user names are
        // kept until chkIgnoreUserName is set.
        auto* senders = Child<QListWidget>(&wizard, "lstSenderEmailAddress");
        QCOMPARE(senders->count(), 2);
        QCOMPARE(senders->item(0)->text(), QStringLiteral("From: ann@mail.example.cn"));
        senders->setCurrentRow(1);
        // Ignoring the user name rewrites the rows in place, so Reply-To drops to the bare domain
        // and the chosen row stays chosen.
        Child<QCheckBox>(&wizard, "chkIgnoreUserName")->setChecked(true);
        QCOMPARE(senders->item(1)->text(), QStringLiteral("Reply-To: example.net"));
        QCOMPARE(senders->currentRow(), 1);

        // The folded Received line stays with its field; the address view keeps the
        // chosen field.
        auto* headers = Child<QListWidget>(&wizard, "lvwHeaderType");
        QCOMPARE(headers->count(), 6);
        // Row 2 is From, and its value is shown whole, display name included.
        headers->setCurrentRow(2);
        QCOMPARE(Child<QPlainTextEdit>(&wizard, "edtHeader")->toPlainText(), QStringLiteral("Ann <ann@mail.example.cn>"));
        // With chkLookForAddress set, the edit shows only the address inside the angle brackets,
        // and the list still points at the From row.
        Child<QCheckBox>(&wizard, "chkLookForAddress")->setChecked(true);
        QVERIFY(headers->currentItem()->text().startsWith(QStringLiteral("From: ")));
        QCOMPARE(Child<QPlainTextEdit>(&wizard, "edtHeader")->toPlainText(), QStringLiteral("ann@mail.example.cn"));

        // A message with a single unknown field gives nothing for sender, subject, country or
        // text: those four choices are disabled, the header choice becomes the checked default and
        // only one text tab remains.
        TMessageRecord bare;
        bare.SetHeaderText("X-Nothing: here");
        TfrmAddFilter few(nullptr, bare);
        QVERIFY(!Child<QRadioButton>(&few, "optSenderFilter")->isEnabled());
        QVERIFY(!Child<QRadioButton>(&few, "optSubjectFilter")->isEnabled());
        QVERIFY(!Child<QRadioButton>(&few, "optCountryFilter")->isEnabled());
        QVERIFY(!Child<QRadioButton>(&few, "optMessageTextFilter")->isEnabled());
        QCOMPARE(Child<QTabWidget>(&few, "pgctrMessageText")->count(), 1);
        QVERIFY(Child<QRadioButton>(&few, "optHeaderFilter")->isChecked());
    }

    // At most 63 code-page bytes: a Chinese character counts two.
    void SelectionsOfAtMost63Bytes()
    {
        QCOMPARE(ToQString(SampleMessage().Subject()), kSubject);
        // Worked bytes at the limit of 63: (0, 63) is 63 ASCII letters; (0, 64) is 64; (64, 32) is
        // the blank (1 byte) plus 31 characters (62) = 63; (65, 32) is 32 characters = 64 bytes in
        // only 32 characters; an empty selection gets a warning of its own.
        const struct {
            int start;
            int length;
            bool accepted;
        } cases[] = {
            {0, 63, true},
            {0, 64, false},
            {64, 32, true},  // the blank and 31 Chinese characters
            {65, 32, false}, // 32 Chinese characters
            {0, 0, false},
        };
        // A fresh wizard per case keeps an earlier selection or page from carrying over.
        for (const auto& c : cases) {
            TfrmAddFilter wizard(nullptr, SampleMessage());
            wizard.show();
            Child<QRadioButton>(&wizard, "optSubjectFilter")->setChecked(true);
            Click(&wizard, "btnNext");
            QCOMPARE(Page(&wizard), 2);
            // setSelection(start, length) counts characters of kSubject directly: the ASCII run is
            // 0 to 63, the blank 64, and the Chinese characters 65 to 96.
            Child<QLineEdit>(&wizard, "edtSubject")->setSelection(c.start, c.length);
            if (c.accepted) {
                Click(&wizard, "btnNext");
                // An accepted selection goes straight to the closing page, index 6, whose rule
                // text includes the selection.
                QCOMPARE(Page(&wizard), 6);
                QCOMPARE(Child<QPushButton>(&wizard, "btnNext")->text(), MessageText(1003));
                QVERIFY(Child<QLabel>(&wizard, "lblRule")->text().contains(kSubject.mid(c.start, c.length)));
                Click(&wizard, "btnNext");
                QCOMPARE(wizard.result(), int(QDialog::Accepted));
                TFilterRecord rule;
                TFiltersFile().ReadAt(rule, wizard.Position());
                QCOMPARE(rule.Filter.FilterType, kSubjectFilter);
                QCOMPARE(rule.Filter.ConditionType, kContains);
                // The condition is stored in lower case; for these selections that changes
                // nothing, since x is already lower case and the Chinese characters have no case.
                QCOMPARE(ToQString(rule.Filter.Condition), kSubject.mid(c.start, c.length).toLower());
            } else {
                // An empty selection and an over-long one raise different warnings, 1263 and 1268,
                // and in both cases the wizard stays on the subject page.
                QCOMPARE(NextWithWarning(&wizard), MessageText(c.length == 0 ? 1263 : 1268));
                QCOMPARE(Page(&wizard), 2);
            }
        }

        // The header value and the message text are held to the same limit.
        TfrmAddFilter wizard(nullptr, SampleMessage());
        wizard.show();
        Child<QRadioButton>(&wizard, "optMessageTextFilter")->setChecked(true);
        Click(&wizard, "btnNext");
        // The message-text page with nothing selected warns with 1264.
        QCOMPARE(NextWithWarning(&wizard), MessageText(1264));
        // The selection of the page shown counts.
        SelectText(Child<QPlainTextEdit>(&wizard, "rchedtOriginalMessageText"), 0, 14);
        QCOMPARE(NextWithWarning(&wizard), MessageText(1264));
        // Showing the original-text tab makes the same 14-character selection count, and Next
        // reaches the closing page.
        Child<QTabWidget>(&wizard, "pgctrMessageText")->setCurrentIndex(1);
        Click(&wizard, "btnNext");
        QCOMPARE(Page(&wizard), 6);
        // Two Backs return to the choice page, from which the header path is taken.
        Click(&wizard, "btnBack");
        Click(&wizard, "btnBack");
        Child<QRadioButton>(&wizard, "optHeaderFilter")->setChecked(true);
        Click(&wizard, "btnNext");
        // Row 5 is the Subject field; with nothing selected in its value, the warning is 1266.
        Child<QListWidget>(&wizard, "lvwHeaderType")->setCurrentRow(5);
        QCOMPARE(NextWithWarning(&wizard), MessageText(1266));
        // The first 64 characters of the subject value are the 64 ASCII letters, 64 bytes and one
        // past the limit, so warning 1268 appears here as on the subject page.
        SelectText(Child<QPlainTextEdit>(&wizard, "edtHeader"), 0, 64);
        QCOMPARE(NextWithWarning(&wizard), MessageText(1268));
    }

    void CountryPathBlocksTheCodes()
    {
        // Each test has a fresh home, so the shipped country list has to be installed in it first.
        InstallShippedCountries();
        TfrmAddFilter wizard(nullptr, SampleMessage());
        wizard.show();
        Child<QRadioButton>(&wizard, "optCountryFilter")->setChecked(true);
        Click(&wizard, "btnNext");
        auto* codes = Child<QListWidget>(&wizard, "clbCountryCode");
        QCOMPARE(codes->count(), 2);
        // Each item keeps the bare code in Qt::UserRole and shows the code, two blanks and the
        // name.
        QCOMPARE(codes->item(0)->data(Qt::UserRole).toString(), QStringLiteral("cn"));
        QCOMPARE(codes->item(0)->text(), QStringLiteral("cn  中国"));
        for (int i = 0; i < codes->count(); ++i)
            codes->item(i)->setCheckState(Qt::Unchecked);
        // With no code checked, Next warns with 1265.
        QCOMPARE(NextWithWarning(&wizard), MessageText(1265));
        codes->item(1)->setCheckState(Qt::Checked); // de
        Click(&wizard, "btnNext");
        // The country path offers no 高级 button on its closing page, unlike the header path.
        QVERIFY(!Child<QPushButton>(&wizard, "btnAdvanced")->isVisible());
        Click(&wizard, "btnNext");
        // The wizard ends Rejected here even though it finished; the choice shows up in the
        // countries file's blocked code list, "de," with a trailing comma.
        QCOMPARE(wizard.result(), int(QDialog::Rejected));
        QCOMPARE(QString::fromStdString(TCountriesFile().BlockedCodes()), QStringLiteral("de,"));
    }

    void AdvancedOpensTheFullDialogWithTheProposals()
    {
        TfrmAddFilter wizard(nullptr, SampleMessage());
        wizard.show();
        Child<QRadioButton>(&wizard, "optHeaderFilter")->setChecked(true);
        Click(&wizard, "btnNext");
        Child<QListWidget>(&wizard, "lvwHeaderType")->setCurrentRow(3); // Reply-To
        SelectText(Child<QPlainTextEdit>(&wizard, "edtHeader"), 0, 5);
        Click(&wizard, "btnNext");
        QVERIFY(Child<QPushButton>(&wizard, "btnAdvanced")->isVisible());
        QString name, value;
        // The full header-rule dialog comes up modal from 高级. The answerer reads its proposed
        // field and condition and presses OK, which also finishes the wizard with Accepted.
        TModalAnswerer answer([&](QWidget* modal) {
            QVERIFY(qobject_cast<TfrmAddEditHeaderFilter*>(modal));
            name = Child<QComboBox>(modal, "cboHeaderName")->currentText();
            value = Child<QLineEdit>(modal, "edtCondition")->text();
            Click(modal, "btnOK");
        });
        QTimer::singleShot(0, &wizard, [&] { Click(&wizard, "btnAdvanced"); });
        QVERIFY(answer.Wait());
        QCOMPARE(name, QStringLiteral("Reply-To"));
        QCOMPARE(value, QStringLiteral("sales"));
        QCOMPARE(wizard.result(), int(QDialog::Accepted));
        TFilterRecord rule;
        TFiltersFile().ReadAt(rule, wizard.Position());
        QCOMPARE(rule.Filter.FilterType, kHeaderFilter);
        // For header rules Condition2 holds the field name, the same value the command line takes
        // as --field in the byte comparison below.
        QCOMPARE(rule.Filter.Condition2, std::string("Reply-To"));
    }

    // The selection of the subject box is taken when the page is accepted: a click on
    // 下一步 takes the focus (and the line edit's selection) away first.
    void SubjectSelectionSurvivesTheFocusMove()
    {
        TfrmAddFilter wizard(nullptr, SampleMessage());
        Activate(&wizard);
        Child<QRadioButton>(&wizard, "optSubjectFilter")->setChecked(true);
        Click(&wizard, "btnNext");
        auto* subject = Child<QLineEdit>(&wizard, "edtSubject");
        // Arriving on the subject page puts the focus in the subject box, so the real mouse click
        // below moves the focus from it to Next.
        QCOMPARE(QApplication::focusWidget(), subject);
        subject->setSelection(0, 5);
        QTest::mouseClick(Child<QPushButton>(&wizard, "btnNext"), Qt::LeftButton);
        // By the time the page has changed, the selection is gone, yet the rule text below still
        // shows the five letters, so it comes from what was kept before the focus moved.
        QVERIFY(!subject->hasSelectedText());
        QCOMPARE(Page(&wizard), 6);
        QVERIFY(Child<QLabel>(&wizard, "lblRule")->text().contains(QStringLiteral("xxxxx")));
        // 高级 opens with the same text.
        QString proposed;
        // Reads the full dialog's condition memo and cancels the dialog, which leaves the wizard
        // open.
        TModalAnswerer answer([&](QWidget* modal) {
            proposed = Child<QPlainTextEdit>(modal, "mmCondition")->toPlainText();
            Click(modal, "btnCancel");
        });
        QTimer::singleShot(0, &wizard, [&] { Click(&wizard, "btnAdvanced"); });
        QVERIFY(answer.Wait());
        QCOMPARE(proposed, QStringLiteral("xxxxx"));

        // Going back and choosing again takes the new selection.
        TfrmAddFilter again(nullptr, SampleMessage());
        Activate(&again);
        Child<QRadioButton>(&again, "optSubjectFilter")->setChecked(true);
        Click(&again, "btnNext");
        // The blank and two Chinese characters are chosen and accepted first; then, after Back,
        // the box is focused again and "xx" chosen.
        Child<QLineEdit>(&again, "edtSubject")->setSelection(64, 3);
        QTest::mouseClick(Child<QPushButton>(&again, "btnNext"), Qt::LeftButton);
        Click(&again, "btnBack");
        // The earlier mouse click left the focus on Next, so focusing the box again makes the next
        // click a real focus move away from it.
        Child<QLineEdit>(&again, "edtSubject")->setFocus();
        Child<QLineEdit>(&again, "edtSubject")->setSelection(0, 2);
        QTest::mouseClick(Child<QPushButton>(&again, "btnNext"), Qt::LeftButton);
        Click(&again, "btnNext");
        TFilterRecord rule;
        TFiltersFile().ReadAt(rule, again.Position());
        // The stored condition is the later choice, so the kept selection is replaced on each
        // accept rather than fixed at the first.
        QCOMPARE(rule.Filter.Condition, std::string("xx"));
    }

    // A rule from the wizard is byte for byte the rule the command line makes of the
    // same choice, so each finds the other similar.
    void WizardRulesAreTheCommandLinesBytes()
    {
        // Each case pairs a wizard choice and selection with the command-line arguments that
        // describe the same rule.
        const struct {
            const char* option;
            std::function<void(QWidget*)> choose;
            std::vector<std::string> cli;
        } cases[] = {
            {"optSubjectFilter",
             [](QWidget* w) { Child<QLineEdit>(w, "edtSubject")->setSelection(0, 4); },
             {"--type", "1", "--condition", "1", "--value", "xxxx"}},
            {"optMessageTextFilter",
             [](QWidget* w) {
                 // The original-text tab's first three characters are "Buy" while the command line
                 // is given "buy", so the byte match also checks the wizard's lower-casing.
                 Child<QTabWidget>(w, "pgctrMessageText")->setCurrentIndex(1);
                 SelectText(Child<QPlainTextEdit>(w, "rchedtOriginalMessageText"), 0, 3);
             },
             {"--type", "2", "--condition", "1", "--value", "buy"}},
            {"optHeaderFilter",
             [](QWidget* w) {
                 Child<QListWidget>(w, "lvwHeaderType")->setCurrentRow(3); // Reply-To
                 SelectText(Child<QPlainTextEdit>(w, "edtHeader"), 0, 5);
             },
             {"--type", "4", "--condition", "1", "--value", "sales", "--field", "Reply-To"}},
        };
        for (const auto& c : cases) {
            std::vector<std::string> add = {"filters", "add"};
            add.insert(add.end(), c.cli.begin(), c.cli.end());
            // The action is part of the stored record, so the command line gets one fixed value
            // that the wizard's rule must then equal byte for byte.
            add.insert(add.end(), {"--action", "3"});
            const TRunResult added = RunCli(Home->Folder(), add);
            QVERIFY2(added.ExitCode == 0, added.Err.c_str());
            // The command prints the new rule's byte position on standard output, which stoll
            // reads here.
            const std::int64_t cliPosition = std::stoll(added.Out);
            const std::string cliBytes = RuleBytes(cliPosition);
            // The command-line rule is removed before the wizard saves, so the wizard never meets
            // it in the file.
            Cli(Home->Folder(), {"filters", "remove", std::to_string(cliPosition)});

            TfrmAddFilter wizard(nullptr, SampleMessage());
            wizard.show();
            Child<QRadioButton>(&wizard, c.option)->setChecked(true);
            Click(&wizard, "btnNext");
            c.choose(&wizard);
            Click(&wizard, "btnNext");
            Click(&wizard, "btnNext");
            QCOMPARE(wizard.result(), int(QDialog::Accepted));
            // Compared as hex so that a failure lists the differing bytes readably.
            QCOMPARE(QByteArray::fromStdString(RuleBytes(wizard.Position())).toHex(),
                     QByteArray::fromStdString(cliBytes).toHex());
            // Removing the wizard's rule leaves the file as it was for the next case.
            Cli(Home->Folder(), {"filters", "remove", std::to_string(wizard.Position())});
        }
    }

    // A rule made from a message of one account kills the same message when the next
    // account is checked.
    void NewRuleKillsTheNextMatchingMessage()
    {
        const int port = FreePort();
        // The server gets two ports, two mailbox users with a shared password, and the two corpus
        // messages; the counts below show that both mailboxes end up holding both messages.
        std::vector<std::string> args = {std::to_string(port), std::to_string(FreePort()), "bob,carl", "secret"};
        for (const char* n : {"0035", "0013"})
            args.push_back(std::string(QUORVIX_TEST_DATA) + "/corpus/" + n + ".eml");
        Server = std::make_unique<TTestServer>("pop3-dovecot.sh", args);
        // On failure, the server's output becomes the failure message.
        QVERIFY2(Server->Started(), Server->Output().c_str());
        const std::int32_t bob = AddAccount("bob", port);
        const std::int32_t carl = AddAccount("carl", port);
        TfrmMain window;
        // Only the first account is checked now, so its messages arrive before any rule exists;
        // the wait allows up to 60 seconds.
        window.Scheduler().Check({TCheckAccountParas(bob, true, false)});
        QVERIFY(QTest::qWaitFor([&] { return !window.CheckRunning(); }, 60000));
        auto* tree = window.findChild<TAccountTree*>("tvwAccountView");
        tree->SelectNode(bob, kInboxNode);
        TMessageListModel& model = window.MessageModel();
        QCOMPARE(model.rowCount(), 2);
        auto* list = window.findChild<QTreeView*>("lvwMessageView");
        // Rows are found by subject rather than by position, since the test does not fix their
        // order.
        for (int row = 0; row < model.rowCount(); ++row)
            if (model.index(row, kSubjectColumn).data().toString() == QStringLiteral("Customized Warez CDs"))
                list->selectionModel()->setCurrentIndex(model.index(row, 0),
                                                        QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        // Enabling is recomputed by hand after the selection changes in code, before the
        // add-filter action is checked.
        window.MessageActions().UpdateEnabling();
        QVERIFY(window.MessageActions().AddFilter->isEnabled());

        TModalAnswerer answer([&](QWidget* wizard) {
            QVERIFY(qobject_cast<TfrmAddFilter*>(wizard));
            // Active, as on a desktop: the focus moves of the pages then take effect.
            QVERIFY(QTest::qWaitForWindowActive(wizard));
            // "Customized " is 11 characters, so (11, 5) selects "Warez"; the two Nexts reach the
            // closing page and save the rule.
            Child<QRadioButton>(wizard, "optSubjectFilter")->setChecked(true);
            Click(wizard, "btnNext");
            Child<QLineEdit>(wizard, "edtSubject")->setSelection(11, 5); // "Warez"
            Click(wizard, "btnNext");
            Click(wizard, "btnNext");
        });
        // The action is triggered through the zero timer for the same reason as Next in
        // NextWithWarning: the wizard is modal and would block before Wait().
        QTimer::singleShot(0, &window, [&] { window.MessageActions().AddFilter->trigger(); });
        QVERIFY(answer.Wait());

        // Checking the second account applies the new rule: the message with "Warez" in its
        // subject goes to the killed node, and the other message stays in the inbox.
        window.Scheduler().Check({TCheckAccountParas(carl, true, false)});
        QVERIFY(QTest::qWaitFor([&] { return !window.CheckRunning(); }, 60000));
        tree->SelectNode(carl, kKilledNode);
        QCOMPARE(model.rowCount(), 1);
        QCOMPARE(model.index(0, kSubjectColumn).data().toString(), QStringLiteral("Customized Warez CDs"));
        tree->SelectNode(carl, kInboxNode);
        QCOMPARE(model.rowCount(), 1);
    }

private:
    // Adds an account that reads from the local test server, with the user name as both account
    // name and login name. Id is read after AddAccount, so it is whatever the accounts file left
    // in the record.
    std::int32_t AddAccount(const std::string& user, int port)
    {
        TAccountRecord account;
        account.AccountName = user;
        account.IncomingHost = "127.0.0.1";
        account.IncomingPort = port;
        account.IncomingUserName = user;
        account.IncomingPassword = "secret";
        TAccountsFile().AddAccount(account);
        return account.Id;
    }

    std::unique_ptr<TTempHome> Home;
    std::unique_ptr<TTestServer> Server;
};

QTEST_MAIN(TAddFilterTest)
#include "add_filter_test.moc"
