// What the user does to listed messages: read and unread with their counts, marks,
// delete and back to the inbox, selection by mark, and kills handed to a check against
// a real server.
#include "app/settings.h"
#include "checking/check_accounts.h"
#include "storage/accounts_file.h"
#include "storage/folder_moves.h"
#include "ui/main/account_tree.h"
#include "ui/main/main_window.h"
#include "ui/main/message_actions.h"
#include "ui/main/message_list_model.h"
#include "ui/main/message_views.h"

#include "integration/test_server.h"
#include "support/temp_home.h"

#include <QItemSelectionModel>
#include <QTreeView>
#include <QtTest>

#include <memory>

namespace {

struct TStored {
    const char* Subject;
    std::uint16_t Flags;
    bool Read;
};

// Node indexes of the first account's branch.
constexpr int kInbox = 13, kSpam = 17, kSuspicious = 18, kDeleted = 23;

} // namespace

class TMessageActionsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { Home = std::make_unique<TTempHome>(); }
    void cleanup()
    {
        Home.reset();
        Server.reset();
    }

    void ReadMarksDeleteAndSelect()
    {
        AddAccount("127.0.0.1", 1);
        {
            TInboxFile inbox(AccountId);
            for (const TStored& s : {TStored{"plain", 0, false}, TStored{"spam", kSpamFlag, false},
                                     TStored{"doubt", kSuspiciousFlag, true}, TStored{"friend", kFromFriendFlag, false}}) {
                TMessageRecord m;
                m.SetHeaderText(std::string("Subject: ") + s.Subject);
                m.Flags = s.Flags;
                m.ReadMark = s.Read;
                AppendMessage(inbox, m);
            }
        }
        TSettings().SetAutoMarkAsRead(false);
        TfrmMain window;
        TMessageActions& actions = window.MessageActions();
        Select(window, kInbox);
        QCOMPARE(Model(window).rowCount(), 4);
        QCOMPARE(Unread(window), 3);

        SelectRows(window, {"plain", "friend"});
        actions.UpdateEnabling();
        QVERIFY(actions.MarkAsRead->isEnabled() && actions.MarkAsUnread->isEnabled());
        actions.MarkAsRead->trigger();
        QCOMPARE(Unread(window), 1);
        SelectRows(window, {"doubt"});
        actions.UpdateEnabling();
        QVERIFY(!actions.MarkAsRead->isEnabled() && actions.MarkAsUnread->isEnabled());
        QVERIFY(!actions.MarkAsSuspicious->isEnabled() && actions.MarkAsNormal->isEnabled());
        actions.MarkAsUnread->trigger();
        QCOMPARE(Unread(window), 2);

        // Marks replace suspicious and spam and keep the friend bit.
        SelectRows(window, {"friend", "plain"});
        actions.MarkAsSpam->trigger();
        QCOMPARE(FlagsOf(window, "friend"), std::uint16_t(kFromFriendFlag | kSpamFlag));
        actions.SelectSpam->trigger();
        QCOMPARE(Selected(window), QStringList({"friend", "plain", "spam"}));
        actions.MarkAsNormal->trigger();
        QCOMPARE(FlagsOf(window, "friend"), kFromFriendFlag);
        actions.SelectSuspiciousAndSpam->trigger();
        QCOMPARE(Selected(window), QStringList({"doubt"}));

        // Delete moves to the deleted folder with its counts; back to the inbox again.
        actions.Delete->trigger();
        QCOMPARE(Model(window).rowCount(), 3);
        TAccountInfo& account = *window.Views().Accounts().Find(AccountId);
        QCOMPARE(account.Totals[kDeletedFolder], 1);
        QCOMPARE(account.Unread[kDeletedFolder], 1);
        QCOMPARE(account.Unread[kInboxFolder], 1);
        Select(window, kDeleted);
        actions.SelectAll->trigger();
        actions.UpdateEnabling();
        QVERIFY(actions.Undelete->isVisible() && actions.Delete->text() == QStringLiteral("删除(&D)"));
        actions.Undelete->trigger();
        QCOMPARE(account.Totals[kDeletedFolder], 0);
        QCOMPARE(account.Totals[kInboxFolder], 4);
        QCOMPARE(account.Unread[kInboxFolder], 2);
        // Deleting from the deleted folder removes the record.
        Select(window, kInbox);
        SelectRows(window, {"plain"});
        actions.Delete->trigger();
        Select(window, kDeleted);
        actions.SelectAll->trigger();
        actions.Delete->trigger();
        QCOMPARE(account.Totals[kDeletedFolder], 0);
        QCOMPARE(StoredCount(), 3);
        Select(window, kSuspicious);
        QCOMPARE(Model(window).rowCount(), 1);
        window.close();
        // The header counts written at the end agree with the file.
        TFolderCounts totals, unread;
        TInboxFile(AccountId).ReadFolderCounts(totals, unread);
        QCOMPARE(totals, (TFolderCounts{3, 0, 0}));
        QCOMPARE(unread, (TFolderCounts{2, 0, 0}));
    }

    // Kill all spam hands the kills to a check: the message leaves the server and the
    // inbox, and is in the killed folder.
    void KillAllSpamThroughACheck()
    {
        const int port = FreePort();
        std::vector<std::string> args = {std::to_string(port), std::to_string(FreePort()), "bob", "secret"};
        for (const char* n : {"0001", "0002", "0027"})
            args.push_back(std::string(QUORVIX_TEST_DATA) + "/pop3/" + n + ".eml");
        Server = std::make_unique<TTestServer>("pop3-dovecot.sh", args);
        QVERIFY2(Server->Started(), Server->Output().c_str());
        AddAccount("127.0.0.1", port);
        TfrmMain window;
        window.Scheduler().CheckAll();
        QVERIFY(QTest::qWaitFor([&] { return !window.CheckRunning(); }, 60000));
        Select(window, kInbox);
        QCOMPARE(Model(window).rowCount(), 3);
        SelectRows(window, {Subject(window, 0).toStdString().c_str()});
        window.MessageActions().MarkAsSpam->trigger();
        window.MessageActions().KillAllSpam->trigger();
        QVERIFY(window.CheckRunning());
        QVERIFY(QTest::qWaitFor([&] { return !window.CheckRunning(); }, 60000));
        QCOMPARE(Model(window).rowCount(), 2);
        TAccountInfo& account = *window.Views().Accounts().Find(AccountId);
        QCOMPARE(account.Totals[kKilledFolder], 1);
        QCOMPARE(account.Totals[kInboxFolder], 2);
    }

private:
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
    static void Select(TfrmMain& window, int node)
    {
        window.findChild<TAccountTree*>("tvwAccountView")->SelectNodeIndex(node);
    }
    static QString Subject(TfrmMain& window, int row)
    {
        return Model(window).index(row, kSubjectColumn).data().toString();
    }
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
    int Unread(TfrmMain& window) { return window.Views().Accounts().Find(AccountId)->Unread[kInboxFolder]; }

    std::unique_ptr<TTempHome> Home;
    std::unique_ptr<TTestServer> Server;
    std::int32_t AccountId = 0;
};

QTEST_MAIN(TMessageActionsTest)
#include "message_actions_test.moc"
