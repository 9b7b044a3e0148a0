// The learned filter in the window: marks teach it off the main thread (never a friend's
// message as spam), the status bar counts down to the minimum, the options page learns
// from a folder and forgets, and the first-use wizard learns Thunderbird's Junk and Inbox.
#include "app/settings.h"
#include "checking/check_accounts.h"
#include "checking/message_reader.h"
#include "filtering/learned_features.h"
#include "filtering/learned_filter.h"
#include "storage/accounts_file.h"
#include "storage/folder_moves.h"
#include "storage/html_format_mail.h"
#include "storage/inbox_file.h"
#include "ui/common/learn_worker.h"
#include "ui/import/first_use_wizard.h"
#include "ui/main/account_map.h"
#include "ui/main/account_tree.h"
#include "ui/main/main_window.h"
#include "ui/main/message_actions.h"
#include "ui/main/message_list_model.h"
#include "ui/main/message_views.h"
#include "ui/options/options_dialog.h"
#include "ui/options/options_learned_filter_page.h"

#include "integration/test_server.h"
#include "support/learn_fixtures.h"
#include "support/modal_answerer.h"
#include "support/scoped_env.h"
#include "support/temp_home.h"
#include "support/widget_helpers.h"
#include "support/read_message.h"

#include <QCheckBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTreeView>
#include <QtTest>

#include <filesystem>
#include <memory>

#include <sys/stat.h>

namespace {

// Node indexes of the first account's branch.
constexpr int kInbox = 13, kKilled = 20;

// Called after each step that hands work to the learn worker: marks, folder learning and
// forgetting all run off the main thread, so counts or labels read before this returns could show
// the state from partway through.
void WaitForLearning()
{
    TLearnWorker::Instance().WaitForDone();
    // The worker's word to the window arrives as an event.
    QCoreApplication::processEvents();
}

// Writes a single account with no port or password into the home's accounts file and returns the
// id the file gave it, or -1 when adding failed; it serves tests that never check mail.
std::int32_t AddAccount()
{
    TAccountRecord account;
    account.AccountName = "Work";
    account.IncomingHost = "127.0.0.1";
    account.IncomingUserName = "bob";
    return TAccountsFile().AddAccount(account) ? account.Id : -1;
}

} // namespace

// Each test slot gets its own temporary home, so accounts, settings and the learned model never
// carry over from one test to the next.
class TLearnedFilterWindowTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt runs init before and cleanup after every test slot; resetting the pointer removes that
    // test's home before the next one builds a fresh one.
    void init() { Home = std::make_unique<TTempHome>(); }
    void cleanup() { Home.reset(); }

    // Forty inbox messages are just enough to reach the minimum of 20 spam and 20 good that the
    // status bar counts down from; two more cover the friend rule and teaching by undelete.
    void MarksTeachAndTheStatusBarCountsDown()
    {
        const std::int32_t id = AddAccount();
        {
            TInboxFile inbox(id);
            auto store = [&](const std::string& raw, std::uint16_t flags, std::uint8_t folder) {
                TMessageRecord m = ReadMessage(raw);
                m.Flags = flags;
                m.Status = folder;
                AppendMessage(inbox, m);
            };
            // Each pass stores one unmarked spam and one good message flagged suspicious, so the
            // flags alone tell the two groups apart when selecting below.
            for (int i = 0; i < 20; ++i) {
                store(SpamFixture(i, i % 2 == 1), 0, kInboxFolder);
                store(HamFixture(i, i % 2 == 1), kSuspiciousFlag, kInboxFolder);
            }
            // A friend's message marked spam teaches nothing; a killed one moved back teaches good.
            store(SpamFixture(50, false), kFromFriendFlag, kInboxFolder);
            // Stored in the killed folder, this one stays out of the Inbox list and makes up the
            // single row of the Killed node.
            store(HamFixture(50, false), kSpamFlag, kKilledFolder);
        }
        // selectWhere compares Flags exactly, so the flags must stay as stored while rows are
        // selected and shown.
        TSettings().SetAutoMarkAsRead(false);
        TfrmMain window;
        auto* panel = window.findChild<QLabel*>("LearnedFilterPanel");
        QVERIFY(panel);
        // Nothing has been learned yet, so both counts still show the full minimum.
        QCOMPARE(panel->text(), QString::fromUtf8("学习过滤还需要标记 20 封垃圾邮件和 20 封正常邮件"));
        TMessageActions& actions = window.MessageActions();
        window.findChild<TAccountTree*>("tvwAccountView")->SelectNodeIndex(kInbox);
        TMessageListModel& model = window.MessageModel();
        // 41 rows: the 40 from the loop plus the friend's spam; the killed message is not in this
        // folder.
        QCOMPARE(model.rowCount(), 41);

        // Selects whole rows whose model row passes the test, then refreshes action enabling so
        // the triggered action acts on the new selection.
        auto selectWhere = [&](auto test) {
            auto* list = window.findChild<QTreeView*>("lvwMessageView");
            list->clearSelection();
            for (int row = 0; row < model.rowCount(); ++row)
                if (test(model.Row(row)))
                    list->selectionModel()->select(model.index(row, 0),
                                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
            actions.UpdateEnabling();
        };
        // This picks 21 rows, the 20 unflagged spam plus the friend's message, yet SpamCount below
        // is 20 because the friend's one teaches nothing.
        selectWhere([](const TMessageRow& row) { return row.Flags == 0 || row.Flags == kFromFriendFlag; });
        actions.MarkAsSpam->trigger();
        selectWhere([](const TMessageRow& row) { return row.Flags == kSuspiciousFlag; });
        actions.MarkAsNormal->trigger();
        WaitForLearning();
        auto learned = CurrentLearnedModel();
        QCOMPARE(learned->SpamCount(), 20u);
        QCOMPARE(learned->HamCount(), 20u);
        // With 20 of each learned the minimum is met and the countdown panel goes away.
        QVERIFY(panel->isHidden());

        // Undelete moves the single killed message back, which teaches it as good: HamCount goes
        // from 20 to 21.
        window.findChild<TAccountTree*>("tvwAccountView")->SelectNodeIndex(kKilled);
        QCOMPARE(model.rowCount(), 1);
        selectWhere([](const TMessageRow&) { return true; });
        actions.Undelete->trigger();
        WaitForLearning();
        QCOMPARE(CurrentLearnedModel()->HamCount(), 21u);
    }

    // Five spam files in one folder; learning them from the options page gives 5 spam and 0 good,
    // then forgetting and the threshold checks are tried on the same dialog.
    void OptionsPageLearnsFromAFolderAndForgets()
    {
        std::filesystem::create_directories((*Home)("mail"));
        for (int i = 0; i < 5; ++i)
            WriteFileBytes((*Home)("mail/" + std::to_string(i) + ".eml"), SpamFixture(i, i % 2 == 0));
        TfrmOptions options(nullptr);
        auto* page = options.findChild<TfraOptionsLearnedFilter*>();
        QVERIFY(page);
        auto* tabs = Child<QTabWidget>(&options, "pgctrOptions");
        QCOMPARE(tabs->tabText(tabs->indexOf(page)), QString::fromUtf8("学习过滤"));
        QVERIFY(Child<QCheckBox>(page, "chkLearnedFilterActive")->isChecked());
        QVERIFY(!Child<QCheckBox>(page, "chkLearnedFilterKill")->isChecked());
        // The kill percent stays disabled until killing is turned on.
        QVERIFY(!Child<QSpinBox>(page, "spnedtLearnedKillPercent")->isEnabled());
        QCOMPARE(Child<QSpinBox>(page, "spnedtLearnedSpamPercent")->value(), TLearnedSettings().SpamPercent);

        page->LearnFrom({(*Home)("mail")}, true);
        WaitForLearning();
        QCOMPARE(Child<QProgressBar>(page, "prgLearn")->value(), 5);
        QCOMPARE(Child<QLabel>(page, "lblLearnProgress")->text(),
                 QString::fromUtf8("学习了 5 封邮件，改为另一类 0 封，已学过 0 封。"));
        QVERIFY(Child<QLabel>(page, "lblLearnedCounts")->text().startsWith(QString::fromUtf8("已学习：垃圾邮件 5 封，正常邮件 0 封。")));

        // Forgetting asks first: No keeps everything, Yes forgets.
        {
            // The answerer presses No on the confirmation box that the reset click opens; the
            // learned counts must stay at 5.
            TModalAnswerer no(PressMessageBoxButton(QMessageBox::No));
            Child<QPushButton>(page, "btnLearnedReset")->click();
            QVERIFY(no.Wait());
        }
        WaitForLearning();
        QCOMPARE(CurrentLearnedModel()->SpamCount(), 5u);
        {
            TModalAnswerer yes(PressMessageBoxButton(QMessageBox::Yes));
            Child<QPushButton>(page, "btnLearnedReset")->click();
            QVERIFY(yes.Wait());
        }
        // Forgetting also goes through the worker, so the count is read only after it finishes.
        WaitForLearning();
        QCOMPARE(CurrentLearnedModel()->SpamCount(), 0u);

        // Thresholds out of order are refused; in order they are saved.
        Child<QCheckBox>(page, "chkLearnedFilterKill")->setChecked(true);
        QVERIFY(Child<QSpinBox>(page, "spnedtLearnedKillPercent")->isEnabled());
        // A suspicious threshold of 95 is out of order with the other thresholds, so OK must show
        // a warning instead of saving.
        Child<QSpinBox>(page, "spnedtLearnedSuspiciousPercent")->setValue(95);
        {
            TModalAnswerer warning(PressMessageBoxButton(QMessageBox::Ok));
            // The click is posted rather than made directly because the warning box runs modally
            // inside it; Wait has to be running to answer that box.
            QTimer::singleShot(0, [&] { Child<QPushButton>(&options, "btnOK")->click(); });
            QVERIFY(warning.Wait());
        }
        // After the refused OK the dialog is either still open or at least not accepted.
        QVERIFY(options.isVisible() || options.result() != QDialog::Accepted);
        // 60 for suspicious and 97 for kill are in order, so this OK is accepted and TSettings
        // reads back the saved values.
        Child<QSpinBox>(page, "spnedtLearnedSuspiciousPercent")->setValue(60);
        Child<QSpinBox>(page, "spnedtLearnedKillPercent")->setValue(97);
        Child<QPushButton>(&options, "btnOK")->click();
        const TSettings settings;
        QVERIFY(settings.LearnedFilterKill());
        QCOMPARE(settings.LearnedSuspiciousPercent(), 60);
        QCOMPARE(settings.LearnedKillPercent(), 97);
    }

    // HOME points at a fake Thunderbird profile: 25 spam in Junk and 25 good in Inbox as mbox
    // files; the .msf index and Trash must not be counted as folders to learn from.
    void TheFirstUseWizardLearnsThunderbirdsJunkAndInbox()
    {
        QVERIFY(AddAccount() >= 0);
        const std::string system = (*Home)("system/");
        const std::string local = system + ".thunderbird/abc.default/Mail/Local Folders/";
        std::filesystem::create_directories(local);
        WriteFileBytes(system + ".thunderbird/profiles.ini", "[Profile0]\nName=default\nIsRelative=1\nPath=abc.default\n");
        std::string junk, inbox;
        for (int i = 0; i < 25; ++i) {
            junk += "From - Mon Dec  7 10:00:00 2026\n" + SpamFixture(i, i % 2 == 0) + "\n";
            inbox += "From - Mon Dec  7 10:00:00 2026\n" + HamFixture(i, i % 2 == 0) + "\n";
        }
        WriteFileBytes(local + "Junk", junk);
        WriteFileBytes(local + "Inbox", inbox);
        WriteFileBytes(local + "Inbox.msf", "// index");
        WriteFileBytes(local + "Trash", "From - x\nSubject: thrown away\n\nbye\n");
        TScopedEnv userHome("HOME", system);
        TScopedEnv path("PATH", system);

        TfrmFirstUseWizard wizard(nullptr, false);
        wizard.show();
        auto* next = Child<QPushButton>(&wizard, "btnNext");
        auto* pages = Child<QStackedWidget>(&wizard, "pgsWizard");
        // No address book: the friend import wizard opens on the way; it is cancelled.
        TModalAnswerer friends([](QWidget* importer) { Child<QPushButton>(importer, "btnCancel")->click(); });
        // Each Next is posted and followed by a short wait because the friend import wizard opens
        // modally inside one of the clicks; six tries are the limit before tsLearn must have been
        // reached.
        for (int i = 0; i < 6 && pages->currentWidget()->objectName() != "tsLearn"; ++i) {
            QTimer::singleShot(0, next, [next] { next->click(); });
            QTest::qWait(50);
        }
        QVERIFY(friends.Wait());
        QCOMPARE(pages->currentWidget()->objectName(), QStringLiteral("tsLearn"));
        // The expected text counts one Junk folder and one other folder, so Trash and Inbox.msf
        // are left out.
        QCOMPARE(Child<QLabel>(&wizard, "lblLearnFound")->text(),
                 QString::fromUtf8("垃圾邮件文件夹（Junk）1 个，收件箱及其他邮件文件夹 1 个。"));
        // Enter on 下一步 starts the learning; when it ends Enter goes on, not to 取消.
        wizard.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&wizard));
        next->setFocus();
        QTest::keyClick(next, Qt::Key_Return);
        // Next is disabled while learning runs, so a second Enter cannot start it twice.
        QVERIFY(!next->isEnabled());
        WaitForLearning();
        QVERIFY(next->isEnabled());
        // Focus must come back to Next, not move to the cancel button, once learning ends.
        QCOMPARE(QApplication::focusWidget(), next);
        // 50 = the 25 Junk messages learned as spam plus the 25 Inbox messages learned as good.
        QCOMPARE(Child<QLabel>(&wizard, "lblLearnProgress")->text(),
                 QString::fromUtf8("学习了 50 封邮件：现在共有垃圾邮件 25 封，正常邮件 25 封。"));
        next->click();
        QCOMPARE(pages->currentWidget()->objectName(), QStringLiteral("tsFinish"));
        next->click();
        // After Finish the model is ready and scores an unseen spam fixture above 0.9.
        const auto model = CurrentLearnedModel();
        QVERIFY(model->Ready());
        QVERIFY(model->Probability(LearnedFeatures(ReadMessage(SpamFixture(99, true)))) > 0.9);
    }

    // Against Dovecot: marks made in the window teach, the next check marks a similar new
    // message spam with the reason, and with killing on it is deleted on the server.
    void MarksTeachTheNextCheck()
    {
        // The server gets a POP3 port, a second free port, the user bob with password secret, and
        // 40 message files: even indexes are spam, odd ones good, so 20 of each.
        const int port = FreePort();
        std::vector<std::string> args = {std::to_string(port), std::to_string(FreePort()), "bob", "secret"};
        std::filesystem::create_directories((*Home)("server"));
        for (int i = 0; i < 40; ++i) {
            const std::string file = (*Home)("server/m" + std::to_string(i) + ".eml");
            WriteFileBytes(file, i % 2 ? HamFixture(i, i % 4 == 1) : SpamFixture(i, i % 4 == 0));
            args.push_back(file);
        }
        TTestServer server("pop3-dovecot.sh", args);
        QVERIFY2(server.Started(), server.Output().c_str());
        TAccountRecord account;
        account.AccountName = "Work";
        account.IncomingHost = "127.0.0.1";
        account.IncomingPort = port;
        account.IncomingUserName = "bob";
        account.IncomingPassword = "secret";
        QVERIFY(TAccountsFile().AddAccount(account));
        TSettings().SetAutoMarkAsRead(false);

        TfrmMain window;
        // The first check downloads all 40 messages into the Inbox.
        window.Scheduler().CheckAll();
        QVERIFY(QTest::qWaitFor([&] { return !window.CheckRunning(); }, 60000));
        window.findChild<TAccountTree*>("tvwAccountView")->SelectNodeIndex(kInbox);
        TMessageListModel& model = window.MessageModel();
        QCOMPARE(model.rowCount(), 40);
        TMessageActions& actions = window.MessageActions();
        auto selectSubjects = [&](const QStringList& starts) {
            auto* list = window.findChild<QTreeView*>("lvwMessageView");
            list->clearSelection();
            for (int row = 0; row < model.rowCount(); ++row) {
                const QString subject = model.index(row, kSubjectColumn).data().toString();
                for (const QString& start : starts)
                    if (subject.startsWith(start))
                        list->selectionModel()->select(model.index(row, 0),
                                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
            }
            actions.UpdateEnabling();
        };
        // Spam subjects start with these two prefixes; selecting them marks all 20 spam.
        selectSubjects({"Cheap", QString::fromUtf8("代开发票")});
        actions.MarkAsSpam->trigger();
        // Good mail carries no mark to take away: it is marked suspicious first.
        selectSubjects({"Project", QString::fromUtf8("周末")});
        actions.MarkAsSuspicious->trigger();
        actions.MarkAsNormal->trigger();
        WaitForLearning();
        QCOMPARE(CurrentLearnedModel()->SpamCount(), 20u);
        QCOMPARE(CurrentLearnedModel()->HamCount(), 20u);

        // New mail arrives in the mailbox.
        auto deliver = [&](const std::string& name, const std::string& bytes) {
            const std::string path = server.Folder() + "mail/bob/Maildir/new/" + name;
            WriteFileBytes(path, bytes);
            chmod(path.c_str(), 0644);
        };
        deliver("2000000001.new1", SpamFixture(300, true));
        window.Scheduler().CheckAll();
        QVERIFY(QTest::qWaitFor([&] { return !window.CheckRunning(); }, 60000));
        // One new message: 41 rows, and at least one of them must carry the spam flag with the
        // learned filter's reason.
        QCOMPARE(model.rowCount(), 41);
        bool found = false;
        for (int row = 0; row < model.rowCount(); ++row)
            if (model.Row(row).Flags == kSpamFlag
                && model.index(row, kReasonColumn).data().toString().startsWith(QString::fromUtf8("学习过滤：垃圾邮件可能性 ")))
                found = true;
        QVERIFY(found);

        TSettings().SetLearnedFilterKill(true);
        deliver("2000000002.new2", SpamFixture(301, false));
        // 42 on the server before the check: the 40 first messages plus both deliveries.
        const std::size_t before = Pop3ServerUidls(port, "bob", "secret").size();
        QCOMPARE(before, std::size_t(42));
        window.Scheduler().CheckAll();
        QVERIFY(QTest::qWaitFor([&] { return !window.CheckRunning(); }, 60000));
        // With killing on, the new spam goes to the killed folder, so the Inbox stays at 41 while
        // the server drops to 41 and the account's killed total becomes 1.
        QCOMPARE(model.rowCount(), 41);
        QCOMPARE(Pop3ServerUidls(port, "bob", "secret").size(), std::size_t(41));
        QCOMPARE(window.Views().Accounts().Find(account.Id)->Totals[kKilledFolder], 1);
    }

private:
    std::unique_ptr<TTempHome> Home;
};

// QTEST_MAIN builds the application and runs each private slot in turn, with init and cleanup
// around it.
QTEST_MAIN(TLearnedFilterWindowTest)
#include "learned_filter_test.moc"
