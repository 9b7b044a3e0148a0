// The main window's rules decided without a window: which node lists which message,
// when commands are enabled, where the window opens, how senders show, and the inbox
// files kept open with their counts.
#include "storage/folder_moves.h"
#include "app/folders.h"
#include "ui/main/account_map.h"
#include "ui/main/command_rules.h"
#include "ui/main/message_list_model.h"
#include "ui/main/node_kind.h"
#include "ui/main/window_placement.h"

#include "support/temp_home.h"

#include <QtTest>


namespace {

// Single-letter aliases for the four message flags keep the table rows below short; they are OR-ed
// together where a row needs more than one mark.
constexpr std::uint16_t F = kFromFriendFlag, Q = kSuspiciousFlag, S = kSpamFlag, C = kComplaintSentFlag;

// Builds a message row with only size, subject and send date set; a date of 0 is used when the
// caller does not care about order by date.
TMessageRow Row(std::int32_t size, const char* subject, TDateTime date = 0)
{
    TMessageRow row;
    row.Size = size;
    row.Subject = subject;
    row.DateSent = date;
    return row;
}

// Reads one column's display text for every row in the model's current order, so a comparison of
// the list checks both the sort and the formatting at once.
QStringList Column(const TMessageListModel& model, int column)
{
    QStringList texts;
    for (int i = 0; i < model.rowCount(); ++i)
        texts << model.DisplayText(model.Row(i), column);
    return texts;
}

} // namespace

class TMainLogicTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each row pairs a tree node kind with a new message's folder and flags, and says whether that
    // message should appear in the node's list on arrival. For example, the spam node takes S but
    // not Q, while the spam-or-suspicious node takes Q together with C.
    void NewMessageJoinsList_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("folder");
        QTest::addColumn<int>("flags");
        QTest::addColumn<bool>("joins");
        const struct {
            const char* name;
            int kind, folder, flags;
            bool joins;
        } rows[] = {
            {"inbox, plain", kInboxNode, kInboxFolder, 0, true},
            {"inbox, killed message", kInboxNode, kKilledFolder, S, false},
            {"recent inbox", kInboxRecentNode, kInboxFolder, 0, true},
            {"unread inbox", kInboxUnreadNode, kInboxFolder, 0, true},
            {"spam view, spam", kSpamNode, kInboxFolder, S, true},
            {"spam view, suspicious", kSpamNode, kInboxFolder, Q, false},
            {"suspicious view, suspicious", kSuspiciousNode, kInboxFolder, Q, true},
            {"spam or suspicious, spam", kSpamOrSuspiciousNode, kInboxFolder, S, true},
            {"spam or suspicious, suspicious", kSpamOrSuspiciousNode, kInboxFolder, Q | C, true},
            {"spam or suspicious, friend", kSpamOrSuspiciousNode, kInboxFolder, F, false},
            {"friends view, friend", kFromFriendNode, kInboxFolder, F, true},
            {"friends view, spam", kFromFriendNode, kInboxFolder, S, false},
            {"friends view, killed friend", kFromFriendNode, kKilledFolder, F, false},
            {"killed folder, killed", kKilledNode, kKilledFolder, S, true},
            {"killed recent, killed", kKilledRecentNode, kKilledFolder, 0, true},
            {"killed unread, inbox", kKilledUnreadNode, kInboxFolder, 0, false},
            {"deleted folder never grows", kDeletedNode, kDeletedFolder, 0, false},
            {"account node", kAccountNode, kInboxFolder, 0, false},
        };
        // Each struct entry becomes one named data row. The kind, folder and flags are stored as
        // int columns.
        for (const auto& r : rows)
            QTest::newRow(r.name) << r.kind << r.folder << r.flags << r.joins;
    }
    void NewMessageJoinsList()
    {
        QFETCH(int, kind);
        QFETCH(int, folder);
        QFETCH(int, flags);
        QFETCH(bool, joins);
        // The int columns are narrowed to the 8-bit folder and 16-bit flag types that
        // JoinsListOnArrival is called with here.
        QCOMPARE(JoinsListOnArrival(kind, static_cast<std::uint8_t>(folder), static_cast<std::uint16_t>(flags)), joins);
    }

    // Walks every kind from kInboxNode to kKilledUnreadNode and checks, for three target folders,
    // whether a moved message drops out of that node's list.
    void MovedMessageLeavesList()
    {
        // A killed inbox message leaves every inbox folder and view at once; the killed
        // folder's views show it only after a refill.
        for (int kind = kInboxNode; kind <= kKilledUnreadNode; ++kind) {
            // The inbox node and the kinds from kInboxRecentNode to kInboxUnreadNode count as
            // inbox kinds; this range test relies on those kinds being numbered next to each
            // other.
            const bool inboxKind = kind == kInboxNode || (kind >= kInboxRecentNode && kind <= kInboxUnreadNode);
            QCOMPARE(LeavesListOnMove(kind, kInboxFolder), inboxKind);
            // With kDeletedFolder only the deleted node drops the message. With kKilledFolder no
            // node drops it, so killed views change only on a refill.
            QCOMPARE(LeavesListOnMove(kind, kDeletedFolder), kind == kDeletedNode);
            QCOMPARE(LeavesListOnMove(kind, kKilledFolder), false);
        }
    }

    // Checks the filter each node kind is built from: the mark mask, the folder set and the recent
    // and unread switches.
    void NodeFilters()
    {
        QCOMPARE(FilterOfKind(kSpamOrSuspiciousNode).MarkMask, std::uint16_t(S | Q));
        QVERIFY(FilterOfKind(kSpamOrSuspiciousNode).Folders.test(kInboxFolder));
        QCOMPARE(FilterOfKind(kFromFriendNode).MarkMask, F);
        QVERIFY(FilterOfKind(kKilledRecentNode).Recent);
        QVERIFY(FilterOfKind(kKilledRecentNode).Folders.test(kKilledFolder));
        QVERIFY(FilterOfKind(kInboxUnreadNode).UnreadOnly);
        QVERIFY(!FilterOfKind(kDeletedNode).MarkFilter);
        QVERIFY(FilterOfKind(kDeletedNode).Folders.test(kDeletedFolder));
        // The deleted node's folder set holds exactly one folder and applies no mark filter.
        QCOMPARE(int(FilterOfKind(kDeletedNode).Folders.count()), 1);
        // Twelve nodes per branch, in the tree's order.
        QCOMPARE(kBranchNodes[0].Kind, kAccountNode);
        // Index 8 is the killed node and index 11, the last of the twelve, is the deleted node.
        QCOMPARE(kBranchNodes[8].Kind, kKilledNode);
        QCOMPARE(kBranchNodes[11].Kind, kDeletedNode);
    }

    // Each context below starts as a copy of an earlier one with one or two fields changed, so
    // every assertion shows the effect of just those fields.
    void CommandRules()
    {
        TCommandContext all;
        all.ActiveAccounts = 2;
        TAccountCommands commands = AccountCommands(all);
        // With two active accounts and nothing running, check is on and stop is off. The caption
        // value 1127 differs from the 1125 and 1126 an account node gets further down.
        QCOMPARE(commands.CheckCaption, 1127);
        QVERIFY(commands.Check && !commands.Stop && !commands.Properties && !commands.AdvancedShown);
        QVERIFY(FileCommands(all).CheckAll && !FileCommands(all).StopAll);

        // A running check turns on stop and stop all, and turns off add/manage/import and the
        // toolbar managers.
        TCommandContext running = all;
        running.CheckRunning = true;
        QVERIFY(AccountCommands(running).Stop);
        QVERIFY(!AccountCommands(running).AddManageImport);
        QVERIFY(FileCommands(running).StopAll);
        QVERIFY(ToolbarCommands(running).Stop && !ToolbarCommands(running).Managers);

        // A default context has no active accounts, so no check command is enabled anywhere.
        TCommandContext none;
        QVERIFY(!FileCommands(none).CheckAll && !ToolbarCommands(none).CheckAll && !AccountCommands(none).Check);

        TCommandContext account = running;
        account.AllAccountsNode = false;
        account.Kind = kAccountNode;
        commands = AccountCommands(account);
        QCOMPARE(commands.CheckCaption, 1125);
        QCOMPARE(commands.StopCaption, 1126);
        // Another account is checked: this one's stop and force stop stay off.
        QVERIFY(commands.Check && !commands.Stop && !commands.ForceStop && commands.AdvancedShown);
        QVERIFY(!commands.Properties && !commands.Delete && commands.ClearServerInbox);
        // Once this account is itself the one being checked, stop and force stop both come on.
        account.AccountBeingChecked = true;
        QVERIFY(AccountCommands(account).Stop && AccountCommands(account).ForceStop);

        TCommandContext busy = account;
        // Busy turns off the account's check and clear-server-inbox commands and the file menu's
        // check all.
        busy.Busy = true;
        QVERIFY(!AccountCommands(busy).Check && !AccountCommands(busy).ClearServerInbox);
        QVERIFY(!FileCommands(busy).CheckAll);

        TCommandContext clear;
        // A fresh context with only killed messages present enables clearing killed messages but
        // not deleted ones.
        clear.HasKilled = true;
        QVERIFY(AccountCommands(clear).ClearKilled && !AccountCommands(clear).ClearDeleted);

        // The message tool buttons by node and selection.
        TCommandContext rows;
        rows.ActiveAccounts = 1;
        rows.Kind = kInboxNode;
        rows.SelectedRows = 2;
        QVERIFY(ToolbarCommands(rows).Kill && ToolbarCommands(rows).ApplyRules);
        QVERIFY(!ToolbarCommands(rows).AddRuleOrFriend);
        // Adding a rule or friend needs exactly one selected row: two rows leave it off, one row
        // turns it on.
        rows.SelectedRows = 1;
        QVERIFY(ToolbarCommands(rows).AddRuleOrFriend);
        // On the killed recent node kill is off but applying rules stays on. On an account node
        // both are off.
        rows.Kind = kKilledRecentNode;
        QVERIFY(!ToolbarCommands(rows).Kill && ToolbarCommands(rows).ApplyRules);
        rows.Kind = kAccountNode;
        QVERIFY(!ToolbarCommands(rows).ApplyRules && !ToolbarCommands(rows).AddRuleOrFriend);
    }

    // Message commands with one selected row in an inbox of five listed rows, varied by flags,
    // selection, busy state and node kind.
    void MessageCommandRules()
    {
        TMessageContext one;
        one.Kind = kInboxNode;
        one.SelectedRows = 1;
        one.ListedRows = 5;
        // With S and F set, the current spam mark is not offered again, while suspicious and
        // normal are.
        one.SelectedFlags = S | F;
        TMessageCommands c = MessageCommands(one);
        QVERIFY(c.Delete && c.Kill && c.KillShown && !c.UndeleteShown && c.ListActions);
        QCOMPARE(c.DeleteCaption, 1111);
        QVERIFY(c.MarkAsRead && !c.MarkAsUnread);
        QVERIFY(c.MarkAsSuspicious && !c.MarkAsSpam && c.MarkAsNormal);
        one.SelectedFlags = Q | S; // suspicious wins as the current mark
        c = MessageCommands(one);
        QVERIFY(!c.MarkAsSuspicious && c.MarkAsSpam && c.MarkAsNormal);
        // An unmarked read message offers mark-as-unread but not mark-as-read, and offers no
        // mark-as-normal because it is already normal.
        one.SelectedFlags = 0;
        one.SelectedRead = true;
        c = MessageCommands(one);
        QVERIFY(!c.MarkAsRead && c.MarkAsUnread && c.MarkAsSuspicious && c.MarkAsSpam && !c.MarkAsNormal);

        TMessageContext many = one;
        // With three rows selected, every mark command is on whatever the flags, since the rows
        // may differ.
        many.SelectedRows = 3;
        c = MessageCommands(many);
        QVERIFY(c.MarkAsRead && c.MarkAsUnread && c.MarkAsSuspicious && c.MarkAsSpam && c.MarkAsNormal);
        // Busy turns off kill and kill all spam but leaves delete on.
        many.Busy = true;
        QVERIFY(!MessageCommands(many).Kill && !MessageCommands(many).KillAllSpam && MessageCommands(many).Delete);

        TMessageContext killed = one;
        // In the killed recent view kill is hidden and delete uses caption value 1112 instead of
        // the inbox's 1111.
        killed.Kind = kKilledRecentNode;
        c = MessageCommands(killed);
        QVERIFY(!c.KillShown && c.Delete);
        QCOMPARE(c.DeleteCaption, 1112);
        TMessageContext deleted = one;
        deleted.Kind = kDeletedNode;
        QVERIFY(MessageCommands(deleted).UndeleteShown && MessageCommands(deleted).Undelete);

        TMessageContext account = one;
        // An account node offers no message commands at all, even with a row selected.
        account.Kind = kAccountNode;
        c = MessageCommands(account);
        QVERIFY(!c.Delete && !c.Kill && !c.KillAllSpam && !c.MarkAsRead && !c.ListActions);
        // An inbox view with no listed rows turns off the list actions and kill all spam.
        TMessageContext empty;
        empty.Kind = kInboxNode;
        QVERIFY(!MessageCommands(empty).ListActions && !MessageCommands(empty).KillAllSpam);

        // Applying the rules needs no idle scheduler, adding a rule or friend from one
        // message does; both wait for the update check.
        const struct {
            TNodeKind kind;
            int selected;
            bool checkRunning;
            bool busy;
            bool apply, applyAll, addFilterOrFriend;
        } rules[] = {
            {kInboxNode, 1, false, false, true, true, true},
            {kKilledNode, 1, false, false, true, true, true},
            {kInboxNode, 2, false, false, true, true, false},
            {kInboxNode, 1, true, false, true, true, false},
            {kInboxNode, 1, false, true, false, false, false},
            {kInboxNode, 0, false, false, false, true, false},
            {kAccountNode, 1, false, false, false, false, false},
        };
        // Each case copies the one-row context, so five listed rows and flags S|F carry over. Two
        // rows or a running check turn off only add-filter-or-friend. Busy turns off all three. No
        // selection still allows apply to all.
        for (const auto& r : rules) {
            TMessageContext context = one;
            context.Kind = r.kind;
            context.SelectedRows = r.selected;
            context.CheckRunning = r.checkRunning;
            context.Busy = r.busy;
            c = MessageCommands(context);
            QCOMPARE(c.ApplyFilters, r.apply);
            QCOMPARE(c.ApplyFiltersToAll, r.applyAll);
            QCOMPARE(c.AddFilterOrFriend, r.addFilterOrFriend);
        }
    }

    // Error message, complaint, forward and report spam need one row and no busy
    // window; reading again also a folder the message is still on the server for.
    void MessageSendingCommands()
    {
        const struct {
            TNodeKind kind;
            int selected;
            bool busy;
            bool send;
            bool retrieve;
        } cases[] = {
            {kInboxNode, 1, false, true, true},     {kSpamNode, 1, false, true, true},
            {kDeletedNode, 1, false, true, true},   {kKilledNode, 1, false, true, false},
            {kKilledUnreadNode, 1, false, true, false}, {kInboxNode, 2, false, false, false},
            {kInboxNode, 0, false, false, false},   {kInboxNode, 1, true, false, false},
            {kAccountNode, 1, false, false, false},
        };
        // A fresh context with three listed rows; the killed and killed unread cases allow sending
        // but not reading again.
        for (const auto& c : cases) {
            TMessageContext context;
            context.Kind = c.kind;
            context.SelectedRows = c.selected;
            context.ListedRows = 3;
            context.Busy = c.busy;
            context.CheckRunning = true; // a running check does not matter
            const TMessageCommands commands = MessageCommands(context);
            QCOMPARE(commands.Send, c.send);
            QCOMPARE(commands.Retrieve, c.retrieve);
        }
    }

    // The work area is 1280 by 760. A stored rectangle inside it is kept as is.
    void Placement()
    {
        const QRect work(0, 0, 1280, 760);
        const QRect inside(100, 50, 800, 600);
        QCOMPARE(RestoredPlacement(0, inside, work).Bounds, inside);
        QVERIFY(!RestoredPlacement(0, inside, work).Maximised);
        // A rectangle that crosses the left or right edge, is wider than the work area, has zero
        // width or is invalid falls back to the whole work area.
        for (const QRect& outside : {QRect(-10, 50, 800, 600), QRect(1280, 50, 800, 600), QRect(100, 50, 1300, 600),
                                     QRect(100, 50, 0, 600), QRect(-1, -1, -1, -1)})
            QCOMPARE(RestoredPlacement(0, outside, work).Bounds, work);
        // A stored state of 2 restores the window maximised.
        QVERIFY(RestoredPlacement(2, inside, work).Maximised);
        // A size wider than the work area, here 1300 against 1280, is stored as state 2, just as
        // it is when the first argument is true.
        QCOMPARE(StoredWindowState(false, false, QSize(1300, 600), work), 2);
        QCOMPARE(StoredWindowState(false, false, QSize(800, 600), work), 0);
        QCOMPARE(StoredWindowState(true, false, QSize(800, 600), work), 2);
    }

    // Mode 0 shows the display name, mode 1 the bare address without angle brackets, and mode 2
    // the whole field. A field with no name falls back to what is there, and an empty field stays
    // empty.
    void Senders()
    {
        const struct {
            const char* from;
            int mode;
            const char* shown;
        } rows[] = {
            {"\"Alice Smith\" <alice@example.com>", 0, "Alice Smith"},
            {"\"Alice Smith\" <alice@example.com>", 1, "alice@example.com"},
            {"\"Alice Smith\" <alice@example.com>", 2, "\"Alice Smith\" <alice@example.com>"},
            {"bob@example.com", 0, "bob@example.com"},
            {"bob@example.com", 1, "bob@example.com"},
            {"<carol@example.com>", 0, "<carol@example.com>"},
            {"<carol@example.com>", 1, "carol@example.com"},
            {"", 0, ""},
        };
        for (const auto& r : rows)
            QCOMPARE(QString::fromStdString(SenderText(r.from, r.mode)), QString::fromUtf8(r.shown));
    }

    void SortAndInsert()
    {
        TMessageListModel model;
        // Ascending by size: 20, 300, 1000 sort numerically, and size -1, shown as 未知, ends up
        // last.
        model.SetSort(kSizeColumn, false);
        model.SetRows({Row(300, "c"), Row(-1, "x"), Row(20, "a"), Row(1000, "b")});
        // Sizes compare as numbers; an unknown size compares as its text.
        QCOMPARE(Column(model, kSizeColumn).mid(0, 3), (QStringList{"20", "300", "1000"}));
        QCOMPARE(Column(model, kSizeColumn).last(), QStringLiteral("未知"));
        model.SetSort(kSubjectColumn, true);
        // Descending by subject gives x, c, b, a. Inserting "bb" lands at index 2, between c and
        // b, and InsertRow returns that index.
        QCOMPARE(Column(model, kSubjectColumn), (QStringList{"x", "c", "b", "a"}));
        QCOMPARE(model.InsertRow(Row(5, "bb")), 2);
        QCOMPARE(Column(model, kSubjectColumn), (QStringList{"x", "c", "bb", "b", "a"}));
        model.SetSort(kDateColumn, false);
        // Ascending by date, the day numbers 45001.25 < 45002 < 45002.5 give early, mid, late. A
        // row dated 1 is inserted at index 0.
        model.SetRows({Row(1, "late", 45002.5), Row(1, "early", 45001.25), Row(1, "mid", 45002)});
        QCOMPARE(Column(model, kSubjectColumn), (QStringList{"early", "mid", "late"}));
        QCOMPARE(model.InsertRow(Row(1, "first", 1)), 0);
        // Removing that row leaves the three rows set before the insert.
        model.RemoveRowAt(0);
        QCOMPARE(model.rowCount(), 3);
    }

    // The date column reads the same whatever the locale says (under C.UTF-8 it read
    // "14 Dec 2026 1…").
    void DatesInOneChineseForm()
    {
        TDateTime date = 0;
        QVERIFY(TryEncodeDate(2026, 12, 14, date));
        // TDateTime counts days, so 9:05 is added as 545 minutes over 1440 minutes per day.
        date += (9 * 60 + 5) / 1440.0;
        for (const QLocale& locale : {QLocale(QLocale::English, QLocale::UnitedStates), QLocale::c(),
                                      QLocale(QLocale::Chinese, QLocale::China)}) {
            // The same date is formatted under three default locales and must read the same each
            // time.
            QLocale::setDefault(locale);
            TMessageListModel model;
            model.SetRows({Row(1, "x", date)});
            QCOMPARE(Column(model, kDateColumn), QStringList{QStringLiteral("2026-12-14 09:05")});
        }
        // Resets the default locale so later tests do not run under the last locale set.
        QLocale::setDefault(QLocale::system());
    }

    void InboxFilesKeptOpenWithTheirCounts()
    {
        // A temporary home holds the folders and inbox files for this test only.
        TTempHome home;
        CreateFolders();
        // Three accounts with 1, 2 and 3 unread messages.
        for (std::int32_t id = 1; id <= 3; ++id) {
            TInboxFile inbox(id);
            // Account id gets id messages, so accounts 1, 2 and 3 hold 6 unread inbox messages in
            // all.
            for (int i = 0; i < id; ++i) {
                TMessageRecord m;
                m.SetHeaderText("Subject: x");
                AppendMessage(inbox, m);
            }
        }
        // The second pass builds a new map from the same files, so it sees only the counts the
        // first pass wrote back to disk.
        for (int restart = 0; restart < 2; ++restart) {
            TAccountMap map;
            // With at most one file open, each call for a different account evicts the previous
            // one, and OpenCount stays at 1.
            map.SetMaxOpen(1);
            for (std::int32_t id = 1; id <= 3; ++id)
                map.Add(id, "account");
            // The second time round one message of account 2 has been killed.
            const int killed = restart;
            QCOMPARE(map.All().Totals[kInboxFolder], 6 - killed);
            QCOMPARE(map.All().Unread[kInboxFolder], 6 - killed);
            for (int round = 0; round < 5; ++round) {
                // The order 1, 3, 2, 3, 1 switches accounts on every call, and the counts must
                // survive each close and reopen.
                for (std::int32_t id : {1, 3, 2, 3, 1}) {
                    TAccountInfo& account = *map.Find(id);
                    map.InboxFile(account);
                    QCOMPARE(map.OpenCount(), 1);
                    QCOMPARE(account.Totals[kInboxFolder], id == 2 ? id - killed : id);
                    QCOMPARE(account.Unread[kInboxFolder], id == 2 ? id - killed : id);
                }
            }
            // A kill through the window's counts, written back at eviction.
            if (restart == 0) {
                TAccountInfo& second = *map.Find(2);
                TInboxFile& inbox = map.InboxFile(second);
                inbox.SetView(TFolderSet().set(kInboxFolder), false, 0, false, 0, false);
                TMessageRecord m;
                // Reads the first inbox message of account 2, which then gets killed.
                inbox.ReadNextSelected(m, 0);
                // KillStoredMessage returns the message's folder and read mark from before the
                // kill. Count uses them to move one message to the killed count, marked unread
                // because it was unread.
                const TMessageSummary before = KillStoredMessage(inbox, m.Position, Now());
                map.Count(second, before.Folder, kKilledFolder, !before.ReadMark);
                // Opening account 1 evicts account 2, which writes its changed counts back to its
                // inbox file.
                map.InboxFile(*map.Find(1));
            }
            // After the kill, account 2 has 1 inbox and 1 killed message, and the inbox total
            // drops from 6 to 5. The second pass gets the same numbers from disk.
            QCOMPARE(map.Find(2)->Totals[kInboxFolder], 1);
            QCOMPARE(map.Find(2)->Totals[kKilledFolder], 1);
            QCOMPARE(map.All().Unread[kKilledFolder], 1);
            QCOMPARE(map.All().Totals[kInboxFolder], 5);
        }
    }
};

QTEST_MAIN(TMainLogicTest)
#include "main_logic_test.moc"
