// What the user does to listed messages: read and unread with their counts, marks,
// delete and back to the inbox, selection by mark, and kills handed to a check against
// a real server.
#include "app/settings.h"
#include "checking/check_accounts.h"
#include "filtering/filters_file.h"
#include "storage/accounts_file.h"
#include "storage/folder_moves.h"
#include "ui/main/account_tree.h"
#include "ui/main/main_window.h"
#include "ui/main/message_actions.h"
#include "ui/main/message_list_model.h"
#include "ui/main/message_views.h"

#include "integration/test_server.h"
#include "support/cli_output.h"
#include "support/modal_answerer.h"
#include "support/temp_home.h"

#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeView>
#include <QtTest>

#include <map>
#include <memory>
#include <set>

namespace {

// One inbox record to seed: the subject is how the helpers below find its row again, the flags go
// into the record as they are, and Read becomes its read mark.
struct TStored {
    const char* Subject;
    std::uint16_t Flags;
    bool Read;
};

// Node indexes of the first account's branch.
constexpr int kInbox = 13, kSpam = 17, kSuspicious = 18, kDeleted = 23;

} // namespace

// Each test slot starts from a fresh temporary home, so accounts, rules, settings and inbox files
// never carry over from one test to the next; the tests that need a POP3 server start their own
// and keep it in Server until cleanup.
class TMessageActionsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { Home = std::make_unique<TTempHome>(); }
    // The home is dropped before the server, so the window's files go first and the server process
    // last.
    void cleanup()
    {
        Home.reset();
        Server.reset();
    }

    // Seeds one account's inbox file directly, with no server, then drives the read, mark, select,
    // delete and undelete actions and checks the in-memory counts and, after closing, the counts
    // written to the file header.
    void ReadMarksDeleteAndSelect()
    {
        // Port 1 is never dialled, because no check is started in this test.
        AddAccount("127.0.0.1", 1);
        {
            TInboxFile inbox(AccountId);
            // Three of the four are unread (plain, spam, friend), which gives the 3 checked below;
            // doubt is the only read one.
            for (const TStored& s : {TStored{"plain", 0, false}, TStored{"spam", kSpamFlag, false},
                                     TStored{"doubt", kSuspiciousFlag, true}, TStored{"friend", kFromFriendFlag, false}}) {
                TMessageRecord m;
                m.SetHeaderText(std::string("Subject: ") + s.Subject);
                m.Flags = s.Flags;
                m.ReadMark = s.Read;
                AppendMessage(inbox, m);
            }
        }
        // Written before the window is created, so the window starts with this setting off.
        TSettings().SetAutoMarkAsRead(false);
        TfrmMain window;
        TMessageActions& actions = window.MessageActions();
        Select(window, kInbox);
        QCOMPARE(Model(window).rowCount(), 4);
        QCOMPARE(Unread(window), 3);

        // Marking plain and friend read takes the unread count from 3 to 1, leaving only spam
        // unread.
        SelectRows(window, {"plain", "friend"});
        // Selecting rows from code does not refresh the actions here, so UpdateEnabling is called
        // after every selection before an enabled state is checked.
        actions.UpdateEnabling();
        QVERIFY(actions.MarkAsRead->isEnabled() && actions.MarkAsUnread->isEnabled());
        actions.MarkAsRead->trigger();
        QCOMPARE(Unread(window), 1);
        SelectRows(window, {"doubt"});
        actions.UpdateEnabling();
        // doubt is already read and already suspicious, so the actions that would set those states
        // again are off.
        QVERIFY(!actions.MarkAsRead->isEnabled() && actions.MarkAsUnread->isEnabled());
        QVERIFY(!actions.MarkAsSuspicious->isEnabled() && actions.MarkAsNormal->isEnabled());
        // doubt becomes unread again, so the unread count goes from 1 to 2 (spam and doubt).
        actions.MarkAsUnread->trigger();
        QCOMPARE(Unread(window), 2);

        // Marks replace suspicious and spam and keep the friend bit.
        SelectRows(window, {"friend", "plain"});
        actions.MarkAsSpam->trigger();
        QCOMPARE(FlagsOf(window, "friend"), std::uint16_t(kFromFriendFlag | kSpamFlag));
        // Every row carrying the spam flag is selected: the two just marked plus spam itself.
        // Selected sorts the subjects, so row order plays no part.
        actions.SelectSpam->trigger();
        QCOMPARE(Selected(window), QStringList({"friend", "plain", "spam"}));
        // Works on the three rows SelectSpam left selected; friend keeps only its friend bit, and
        // doubt is not touched.
        actions.MarkAsNormal->trigger();
        QCOMPARE(FlagsOf(window, "friend"), kFromFriendFlag);
        actions.SelectSuspiciousAndSpam->trigger();
        QCOMPARE(Selected(window), QStringList({"doubt"}));

        // Delete moves to the deleted folder with its counts; back to the inbox again.
        // The row that takes the deleted one's place is selected next.
        int doubt = 0;
        // Assumes the doubt row exists, which the seeding above ensures.
        while (Subject(window, doubt) != QStringLiteral("doubt"))
            ++doubt;
        // With four rows, if doubt sits at row 3 (the last) the row above it, row 2, is expected;
        // otherwise the row below it.
        const QString next = Subject(window, doubt < 3 ? doubt + 1 : doubt - 1);
        actions.Delete->trigger();
        QCOMPARE(Model(window).rowCount(), 3);
        QCOMPARE(Selected(window), QStringList{next});
        TAccountInfo& account = *window.Views().Accounts().Find(AccountId);
        // doubt was unread when deleted, so the deleted folder holds 1 unread and the inbox keeps
        // only spam unread.
        QCOMPARE(account.Totals[kDeletedFolder], 1);
        QCOMPARE(account.Unread[kDeletedFolder], 1);
        QCOMPARE(account.Unread[kInboxFolder], 1);
        Select(window, kDeleted);
        actions.SelectAll->trigger();
        actions.UpdateEnabling();
        // In the deleted folder Undelete appears, while Delete keeps its usual caption.
        QVERIFY(actions.Undelete->isVisible() && actions.Delete->text() == QStringLiteral("删除(&D)"));
        actions.Undelete->trigger();
        QCOMPARE(account.Totals[kDeletedFolder], 0);
        // The undeleted doubt brings its unread mark back, so the inbox is at 4 records with 2
        // unread.
        QCOMPARE(account.Totals[kInboxFolder], 4);
        QCOMPARE(account.Unread[kInboxFolder], 2);
        // Deleting from the deleted folder removes the record.
        Select(window, kInbox);
        // plain first goes to the deleted folder, and the second Delete, made from that folder,
        // drops it from the file, leaving 3 stored records.
        SelectRows(window, {"plain"});
        actions.Delete->trigger();
        Select(window, kDeleted);
        actions.SelectAll->trigger();
        actions.Delete->trigger();
        QCOMPARE(account.Totals[kDeletedFolder], 0);
        QCOMPARE(StoredCount(), 3);
        // doubt kept its suspicious flag, because MarkAsNormal earlier applied only to friend,
        // plain and spam.
        Select(window, kSuspicious);
        QCOMPARE(Model(window).rowCount(), 1);
        // Closing the window writes the folder counts that are read back from the file below.
        window.close();
        // The header counts written at the end agree with the file.
        TFolderCounts totals, unread;
        TInboxFile(AccountId).ReadFolderCounts(totals, unread);
        QCOMPARE(totals, (TFolderCounts{3, 0, 0}));
        // The two unread ones are spam and doubt; plain and friend were marked read earlier.
        QCOMPARE(unread, (TFolderCounts{2, 0, 0}));
    }

    // Kill all spam hands the kills to a check: the message leaves the server and the
    // inbox, and is in the killed folder.
    void KillAllSpamThroughACheck()
    {
        // Dovecot serves three messages to user bob, with the same password AddAccount stores.
        const int port = FreePort();
        std::vector<std::string> args = {std::to_string(port), std::to_string(FreePort()), "bob", "secret"};
        for (const char* n : {"0001", "0002", "0027"})
            args.push_back(std::string(QUORVIX_TEST_DATA) + "/pop3/" + n + ".eml");
        Server = std::make_unique<TTestServer>("pop3-dovecot.sh", args);
        QVERIFY2(Server->Started(), Server->Output().c_str());
        AddAccount("127.0.0.1", port);
        TfrmMain window;
        // Starts the check directly through the scheduler rather than through a key or menu.
        window.Scheduler().CheckAll();
        QVERIFY(QTest::qWaitFor([&] { return !window.CheckRunning(); }, 60000));
        Select(window, kInbox);
        QCOMPARE(Model(window).rowCount(), 3);
        // The first row's subject is used, whatever it is, so the test does not depend on the sort
        // order.
        SelectRows(window, {Subject(window, 0).toStdString().c_str()});
        window.MessageActions().MarkAsSpam->trigger();
        // Killing starts a check at once, which the next line checks before waiting for it to end.
        window.MessageActions().KillAllSpam->trigger();
        QVERIFY(window.CheckRunning());
        QVERIFY(QTest::qWaitFor([&] { return !window.CheckRunning(); }, 60000));
        QCOMPARE(Model(window).rowCount(), 2);
        TAccountInfo& account = *window.Views().Accounts().Find(AccountId);
        QCOMPARE(account.Totals[kKilledFolder], 1);
        QCOMPARE(account.Totals[kInboxFolder], 2);
    }

    // The rules run again over stored mail: a rule added since the check decides, the
    // reasons that grow or shrink move records without harming others, the hit counts
    // rise, and the kill it queues reaches its message at the record's new place.
    void ApplyFiltersAfterAddingRules()
    {
        const int port = FreePort();
        std::vector<std::string> args = {std::to_string(port), std::to_string(FreePort()), "bob", "secret"};
        for (const char* n : {"0035", "0009", "0013", "0011"})
            args.push_back(std::string(QUORVIX_TEST_DATA) + "/corpus/" + n + ".eml");
        Server = std::make_unique<TTestServer>("pop3-dovecot.sh", args);
        QVERIFY2(Server->Started(), Server->Output().c_str());
        AddAccount("127.0.0.1", port);
        // The returned position is what DeleteAt later uses to remove this rule.
        const std::int64_t warez = AddRule(kSubjectFilter, kContains, "warez", kMarkSuspiciousAction);
        TfrmMain window;
        window.Scheduler().CheckAll();
        QVERIFY(QTest::qWaitFor([&] { return !window.CheckRunning(); }, 60000));
        Select(window, kInbox);
        QCOMPARE(Model(window).rowCount(), 4);
        const char* const warezSubject = "Customized Warez CDs";
        QCOMPARE(FlagsOf(window, warezSubject), kSuspiciousFlag);
        QVERIFY(!Reason(window, warezSubject).isEmpty());

        // The suspicious rule goes; a kill, a spam rule and a friend come.
        {
            TFiltersFile filters;
            // The filters file is opened in its own scope, so it is closed before AddRule opens
            // the file again.
            filters.DeleteAt(warez);
        }
        const std::int64_t kill = AddRule(kSubjectFilter, kContains, "refinance", kKillAction);
        const std::int64_t spam = AddRule(kSubjectFilter, kContains, "insurance", kMarkSpamAction);
        const std::int64_t friendEntry = AddRule(kFriendAddress, kEquals, "cwg-exmh@deepeddy.com", kAcceptAction);

        // ApplyFilters works on the selected rows, so everything is selected first and the actions
        // refreshed.
        window.MessageActions().SelectAll->trigger();
        window.MessageActions().UpdateEnabling();
        QVERIFY(window.MessageActions().ApplyFilters->isEnabled());
        window.MessageActions().ApplyFilters->trigger();
        // With its rule gone, the warez message loses both its suspicious flag and its reason.
        QCOMPARE(FlagsOf(window, warezSubject), std::uint16_t(0));
        QVERIFY(Reason(window, warezSubject).isEmpty());
        QCOMPARE(FlagsOf(window, "Life Insurance - Why Pay More?"), kSpamFlag);
        QVERIFY(!Reason(window, "Life Insurance - Why Pay More?").isEmpty());
        QCOMPARE(FlagsOf(window, "Re: New Sequences Window"), kFromFriendFlag);
        // Right after applying, the refinance message is still listed and shows the spam flag
        // while its kill waits for a check.
        QCOMPARE(FlagsOf(window, "Save Money! Refinance Now!!! szfdk"), kSpamFlag);
        {
            TFiltersFile filters;
            // Each new rule matched exactly one stored message, so each hit count is 1.
            QCOMPARE(filters.ReadHitCountAt(kill), 1);
            QCOMPARE(filters.ReadHitCountAt(spam), 1);
            QCOMPARE(filters.ReadHitCountAt(friendEntry), 1);
        }

        // The kill went to a check, which kills the message on the server and in the file.
        QVERIFY(QTest::qWaitFor([&] { return !window.CheckRunning(); }, 60000));
        QCOMPARE(Model(window).rowCount(), 3);
        // FlagsOf returns 0xFFFF when no row has the subject, so this asserts that the killed
        // message has left the inbox view.
        QCOMPARE(FlagsOf(window, "Save Money! Refinance Now!!! szfdk"), std::uint16_t(0xFFFF));
        window.close();

        // Every message once, the killed one in the killed folder, the rows' reasons stored.
        const TRunResult listed = RunCli(Home->Folder(), {"messages", "list"});
        QCOMPARE(listed.ExitCode, 0);
        std::map<std::string, std::vector<std::string>> byUidl;
        for (const auto& fields : OutputRows(listed.Out)) {
            // A repeated key would mean a message was stored twice.
            QVERIFY(!byUidl.count(fields[5]));
            byUidl[fields[5]] = fields;
        }
        QCOMPARE(byUidl.size(), std::size_t(4));
        int killed = 0;
        for (const auto& [uidl, fields] : byUidl)
            killed += fields[2] == "2";
        QCOMPARE(killed, 1);
        TFolderCounts totals, unread;
        TInboxFile(AccountId).ReadFolderCounts(totals, unread);
        QCOMPARE(totals, (TFolderCounts{3, 0, 1}));
    }

    // The friend dialog proposes the sender (From, else Sender) and the first To address
    // as the mailing list; OK adds the friend.
    void AddFriendProposesTheSender()
    {
        AddAccount("127.0.0.1", 1);
        {
            TInboxFile inbox(AccountId);
            // Header lines are separated by CRLF; the second message has no usable From, so its
            // sender must come from Sender.
            for (const char* header : {"Subject: one\r\nFrom: Ann <ann@example.cn>\r\nTo: list@example.org, b@example.org",
                                       "Subject: two\r\nFrom: undisclosed\r\nSender: sam@example.net"}) {
                TMessageRecord m;
                m.SetHeaderText(header);
                AppendMessage(inbox, m);
            }
        }
        TfrmMain window;
        Select(window, kInbox);
        const struct {
            const char* subject;
            const char* address;
            const char* list;
        } cases[] = {{"one", "ann@example.cn", "list@example.org"}, {"two", "sam@example.net", ""}};
        for (const auto& c : cases) {
            SelectRows(window, {c.subject});
            window.MessageActions().UpdateEnabling();
            QVERIFY(window.MessageActions().AddFriend->isEnabled());
            QString address, list;
            // Reads the proposed address, switches to the mailing-list choice and reads the same
            // edit again, then switches back so that OK adds the single address as a friend.
            TModalAnswerer answer([&](QWidget* dialog) {
                auto* edit = dialog->findChild<QLineEdit*>("edtCondition");
                address = edit->text();
                dialog->findChild<QRadioButton*>("optMailingList")->setChecked(true);
                list = edit->text();
                dialog->findChild<QRadioButton*>("optSingleEmailAddress")->setChecked(true);
                dialog->findChild<QPushButton*>("btnOK")->click();
            });
            // Triggered from the event loop, so the dialog opens while answer.Wait is already
            // listening for it.
            QTimer::singleShot(0, &window, [&] { window.MessageActions().AddFriend->trigger(); });
            QVERIFY(answer.Wait());
            QCOMPARE(address, QString::fromUtf8(c.address));
            // An empty list text takes the address when the choice moves to it.
            QCOMPARE(list, QString::fromUtf8(*c.list ? c.list : c.address));
        }
        // Walks every filter record and collects the friend-address conditions, so each OK above
        // must have added exactly one entry.
        std::set<std::string> friends;
        TFiltersFile filters;
        TFilterRecord record;
        filters.First();
        while (!filters.AtEnd()) {
            filters.ReadNext(record);
            // A bad stream or an invalid record ends the scan early instead of being counted.
            if (!filters.Stream.Good() || !record.IsValid())
                break;
            if (record.Filter.FilterType == kFriendAddress)
                friends.insert(record.Filter.Condition);
            filters.GoToNext();
        }
        QCOMPARE(friends, (std::set<std::string>{"ann@example.cn", "sam@example.net"}));
    }

private:
    // Builds a single-condition rule (the second condition is kNoCondition) and appends it; Append
    // fills in rule.Position, which is returned for later lookups or deletion.
    static std::int64_t AddRule(std::uint8_t type, std::uint8_t condition, const std::string& value,
                                std::uint8_t action)
    {
        TFilterRecord rule;
        rule.Filter.FilterType = type;
        rule.Filter.ConditionType = condition;
        rule.Filter.Condition = value;
        rule.Filter.ConditionType2 = kNoCondition;
        rule.Filter.ConditionExtInfo = 164;
        rule.Filter.ActionType = action;
        TFiltersFile filters;
        filters.Append(rule);
        return rule.Position;
    }
    // Returns "(no row)" when no row matches, so a missing row is never mistaken for an empty
    // reason.
    static QString Reason(TfrmMain& window, const char* subject)
    {
        for (int row = 0; row < Model(window).rowCount(); ++row)
            if (Subject(window, row) == QString::fromUtf8(subject))
                return Model(window).index(row, kReasonColumn).data().toString();
        return QStringLiteral("(no row)");
    }
    // The account id assigned when the account is added is kept in AccountId for every helper that
    // reads counts or opens the inbox file.
    void AddAccount(const std::string& host, int port)
    {
        TAccountRecord account;
        account.AccountName = "Work";
        account.IncomingHost = host;
        account.IncomingPort = port;
        account.IncomingUserName = "bob";
        account.IncomingPassword = "secret";
        QVERIFY(TAccountsFile().AddAccount(account));
        AccountId = account.Id;
    }
    static TMessageListModel& Model(TfrmMain& window) { return window.MessageModel(); }
    // Unlike the checks elsewhere, the result of SelectNodeIndex is not verified here.
    static void Select(TfrmMain& window, int node)
    {
        window.findChild<TAccountTree*>("tvwAccountView")->SelectNodeIndex(node);
    }
    static QString Subject(TfrmMain& window, int row)
    {
        return Model(window).index(row, kSubjectColumn).data().toString();
    }
    // Clears the selection, then selects each whole row whose subject is listed and moves the
    // current index onto it without changing the selection; with several matches the last one
    // becomes current.
    static void SelectRows(TfrmMain& window, const std::vector<const char*>& subjects)
    {
        auto* list = window.findChild<QTreeView*>("lvwMessageView");
        list->clearSelection();
        for (int row = 0; row < Model(window).rowCount(); ++row)
            for (const char* subject : subjects)
                if (Subject(window, row) == QString::fromUtf8(subject)) {
                    list->selectionModel()->select(Model(window).index(row, 0),
                                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
                    list->selectionModel()->setCurrentIndex(Model(window).index(row, 0), QItemSelectionModel::NoUpdate);
                }
    }
    static QStringList Selected(TfrmMain& window)
    {
        QStringList subjects;
        for (const QModelIndex& index : window.findChild<QTreeView*>("lvwMessageView")->selectionModel()->selectedRows())
            subjects << Subject(window, index.row());
        subjects.sort();
        return subjects;
    }
    // 0xFFFF marks "no such row"; the tests rely on it to show that a message has left the view.
    static std::uint16_t FlagsOf(TfrmMain& window, const char* subject)
    {
        for (int row = 0; row < Model(window).rowCount(); ++row)
            if (Subject(window, row) == QString::fromUtf8(subject))
                return Model(window).Row(row).Flags;
        return 0xFFFF;
    }
    // Records left in the inbox file, in any folder.
    int StoredCount()
    {
        // The scan covers every folder: it resets the view, reads each selected record until the
        // end or a bad read, and ends the scan before returning.
        TInboxFile inbox(AccountId);
        inbox.ResetView();
        int count = 0;
        TMessageRecord m;
        while (!inbox.AtEnd()) {
            inbox.ReadNextSelected(m, 0);
            if (!inbox.Stream.Good() || !m.IsValid())
                break;
            ++count;
            inbox.GoToNext();
        }
        inbox.EndScan();
        return count;
    }
    // Reads the in-memory inbox unread count kept by the window, not the count in the file header.
    int Unread(TfrmMain& window) { return window.Views().Accounts().Find(AccountId)->Unread[kInboxFolder]; }

    std::unique_ptr<TTempHome> Home;
    std::unique_ptr<TTestServer> Server;
    // Zero until AddAccount has run in the current test.
    std::int32_t AccountId = 0;
};

QTEST_MAIN(TMessageActionsTest)
#include "message_actions_test.moc"
