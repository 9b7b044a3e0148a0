// What the message list keeps of an inbox (rows with their place, marks and texts, the
// texts read a block at a time as rows are shown or all at once for a text sort) stays
// the file's after every change the window or a check makes: new rows, read and spam
// marks, deletion, kills, moves between folders and within the file, and the file
// rewritten by compaction. Each step compares every row with a fresh read of the file.
#include "platform/codec.h"
#include "storage/accounts_file.h"
#include "storage/folder_moves.h"
#include "ui/common/qt_text.h"
#include "ui/main/account_tree.h"
#include "ui/main/main_window.h"
#include "ui/main/message_list_model.h"
#include "ui/main/message_views.h"

#include "support/temp_home.h"

#include <QCollator>
#include <QTreeView>
#include <QtTest>

#include <map>
#include <memory>

namespace {

constexpr std::int32_t kAccount = 1;
// Node indexes of the account's branch (the second one).
constexpr int kInboxNodeIndex = 13, kDeletedNodeIndex = 23;
// The inbox of all accounts (the first branch).
constexpr int kAllInboxNodeIndex = 1;

TMessageRecord Message(int n, std::uint8_t folder)
{
    TMessageRecord m;
    m.Status = folder;
    m.ReadMark = n % 3 == 0;
    m.Flags = n % 5 == 0 ? kSpamFlag : 0;
    m.DateSent = 45000 + n * 0.37 - (n % 7) * 0.5;
    m.TimeReceived = m.DateSent;
    m.Size = 1000 + n;
    m.SetUidl("uid" + std::to_string(n));
    // Senders repeat, subjects do not; a subject folded over two lines, now and then.
    const std::string subject = n % 11 == 0 ? "Subject " + std::to_string(n) + "\r\n folded" : "Subject " + std::to_string(n);
    m.SetHeaderText("Received: from mx.example.net\r\nFrom: " + Utf8ToCodePage("发件人 ") + std::to_string(n % 17)
                    + " <s" + std::to_string(n % 17) + "@example.com>\r\nSubject: " + Utf8ToCodePage(subject)
                    + "\r\nTo: you@example.com");
    m.AddTextPart({0, 0, "Content-Type: text/plain", std::string(200 + n % 900, 'x')});
    if (n % 4 == 0)
        m.SetRuleDescription(Utf8ToCodePage("规则 ") + std::to_string(n % 9));
    return m;
}

struct TStored {
    bool Read;
    std::uint16_t Flags;
    TDateTime DateSent;
    std::string From, Subject, Reason;
};

// Every live record of the folder as a fresh reader of the file sees it.
std::map<std::int64_t, TStored> StoredIn(std::uint8_t folder)
{
    std::map<std::int64_t, TStored> stored;
    TInboxFile file(kAccount, TOpenFor::Reading);
    file.SetView(TFolderSet().set(folder), false, 0, false, 0, false);
    TMessageRecord m;
    while (!file.AtEnd()) {
        file.ReadNextSelected(m, kReadRuleDescription | kReadHeaderText);
        if (!file.Stream.Good() || !m.IsValid())
            break;
        stored[m.Position] = {m.ReadMark, m.Flags, m.DateSent, m.From(), m.Subject(), m.RuleDescription()};
        file.GoToNext();
    }
    return stored;
}

} // namespace

class TMessageListTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup()
    {
        Window.reset();
        Home.reset();
    }

    void RowsStayTheFilesThroughEveryChange_data();
    void RowsStayTheFilesThroughEveryChange();
    void KeptRowsComeBackOnlyWhileTheyAreTheFiles_data();
    void KeptRowsComeBackOnlyWhileTheyAreTheFiles();
    void KeptRowsFollowMarksMadeInAnotherList();

private:
    void Select(int node) { QVERIFY(Window->findChild<TAccountTree*>("tvwAccountView")->SelectNodeIndex(node)); }
    TMessageListModel& Model() { return Window->MessageModel(); }
    int RowOfUidl(const std::string& uidl);
    // The list equals the folder's records in the file, in the order of its sort column.
    void Verify(std::uint8_t folder);

    std::unique_ptr<TTempHome> Home;
    std::unique_ptr<TfrmMain> Window;
    QCollator Collator{QLocale()};
};

void TMessageListTest::init()
{
    Collator.setCaseSensitivity(Qt::CaseInsensitive);
    Home = std::make_unique<TTempHome>();
    {
        TAccountsFile accounts;
        TAccountRecord account;
        account.AccountName = "list";
        accounts.AddAccount(account);
    }
    TInboxFile inbox(kAccount);
    std::vector<TMessageRecord> messages;
    for (int n = 0; n < 600; ++n)
        messages.push_back(Message(n, n % 10 < 7 ? kInboxFolder : n % 2 ? kDeletedFolder : kKilledFolder));
    AppendMessages(inbox, messages);
}

int TMessageListTest::RowOfUidl(const std::string& uidl)
{
    TInboxFile file(kAccount, TOpenFor::Reading);
    const std::int64_t position = file.FindByUidl(uidl);
    return Model().FindRow(kAccount, position);
}

void TMessageListTest::Verify(std::uint8_t folder)
{
    const std::map<std::int64_t, TStored> stored = StoredIn(folder);
    TMessageListModel& model = Model();
    QCOMPARE(model.rowCount(), int(stored.size()));
    for (int i = 0; i < model.rowCount(); ++i) {
        const TMessageRow& row = model.Row(i);
        const auto found = stored.find(row.Position);
        QVERIFY2(found != stored.end(), qPrintable(QString("row %1 lists no live record").arg(i)));
        const TStored& s = found->second;
        QCOMPARE(row.Read, s.Read);
        QCOMPARE(row.Flags, s.Flags);
        // What the row shows: its texts are read now where they were not yet.
        auto shown = [&](int column) { return model.data(model.index(i, column), Qt::DisplayRole).toString(); };
        QCOMPARE(shown(kSenderColumn), ToQString(SenderText(s.From, model.SenderMode())));
        QCOMPARE(shown(kSubjectColumn), ToQString(s.Subject));
        QCOMPARE(shown(kReasonColumn), ToQString(s.Reason));
        if (i == 0)
            continue;
        const TMessageRow& before = model.Row(i - 1);
        if (model.SortColumn() == kDateColumn)
            QVERIFY(before.DateSent >= row.DateSent);
        else
            QVERIFY(Collator.compare(model.DisplayText(before, kSubjectColumn), shown(kSubjectColumn)) <= 0);
    }
}

void TMessageListTest::RowsStayTheFilesThroughEveryChange_data()
{
    QTest::addColumn<int>("column");
    // Sorted by date, texts are read as rows are shown; by subject, all at once.
    QTest::newRow("by date") << int(kDateColumn);
    QTest::newRow("by subject") << int(kSubjectColumn);
}

void TMessageListTest::RowsStayTheFilesThroughEveryChange()
{
    QFETCH(int, column);
    Window = std::make_unique<TfrmMain>();
    Window->resize(900, 500);
    Window->show();
    auto* list = Window->findChild<QTreeView*>("lvwMessageView");
    TMessageViews& views = Window->Views();
    Select(kInboxNodeIndex);
    Model().SetSort(column, column == kDateColumn);
    list->viewport()->repaint();
    QCOMPARE(Model().rowCount(), 420);

    // A check stores new messages through its own inbox file object.
    {
        TInboxFile checks(kAccount);
        std::vector<TMessageRecord> arrived;
        for (int n = 600; n < 640; ++n)
            arrived.push_back(Message(n, kInboxFolder));
        views.NewMessagesArrived(checks, arrived);
    }
    Verify(kInboxFolder);

    // Marks the user sets: read, unread, spam, normal.
    views.SetRowRead(RowOfUidl("uid3"), false);
    views.SetRowRead(RowOfUidl("uid1"), true);
    views.SetRowMark(RowOfUidl("uid2"), kSpamFlag);
    views.SetRowMark(RowOfUidl("uid5"), 0);
    views.EndRowChanges();
    Verify(kInboxFolder);

    // A check kills one message and removes another.
    {
        TInboxFile checks(kAccount);
        views.MessageKilled(checks, checks.FindByUidl("uid11"));
        views.MessageRemoved(checks, checks.FindByUidl("uid12"));
    }
    Verify(kInboxFolder);

    // Deleted by the user into the deleted folder, and moved back from there.
    views.DeleteRow(RowOfUidl("uid13"));
    views.DeleteRow(RowOfUidl("uid14"));
    views.EndRowChanges();
    Verify(kInboxFolder);
    Select(kDeletedNodeIndex);
    Verify(kDeletedFolder);
    views.UndeleteRow(RowOfUidl("uid13"));
    views.EndRowChanges();
    Verify(kDeletedFolder);
    Select(kInboxNodeIndex);
    Verify(kInboxFolder);

    // The rules ran again: a longer reason moves the record to the end of the file.
    {
        const int row = RowOfUidl("uid21");
        TInboxFile& inbox = views.Accounts().InboxFile(*views.Accounts().Find(kAccount));
        const std::string reason = Utf8ToCodePage("规则又一次判定：这是一封很长的原因");
        const std::int64_t moved = inbox.SetRuleDescriptionAt(reason, Model().Row(row).Position);
        QVERIFY(moved != Model().Row(row).Position);
        Model().SetRowFiltered(row, moved, kSuspiciousFlag, reason);
        inbox.SetFlagsAt(kSuspiciousFlag, moved);
    }
    Verify(kInboxFolder);

    // The file rewritten by compaction, as the window's exit does it; the list is filled
    // again from the new file.
    {
        TInboxFile& inbox = views.Accounts().InboxFile(*views.Accounts().Find(kAccount));
        inbox.Compact();
    }
    Select(kDeletedNodeIndex);
    Select(kInboxNodeIndex);
    list->viewport()->repaint();
    Verify(kInboxFolder);
}

namespace {

// What happens to the inbox file while the deleted folder is shown and the inbox's rows
// are kept.
enum class TWhileAway { Nothing, CheckStores, CheckKills, CheckRemoves, CheckAddsFlags, Undelete, Delete, Compaction,
                        OtherProcessAppends, OtherProcessCompacts };

} // namespace

void TMessageListTest::KeptRowsComeBackOnlyWhileTheyAreTheFiles_data()
{
    QTest::addColumn<int>("change");
    QTest::newRow("nothing") << int(TWhileAway::Nothing);
    QTest::newRow("a check stores messages") << int(TWhileAway::CheckStores);
    QTest::newRow("a check kills one") << int(TWhileAway::CheckKills);
    QTest::newRow("a check removes one") << int(TWhileAway::CheckRemoves);
    QTest::newRow("a check adds flags") << int(TWhileAway::CheckAddsFlags);
    QTest::newRow("undeleted into the inbox") << int(TWhileAway::Undelete);
    QTest::newRow("deleted for good") << int(TWhileAway::Delete);
    QTest::newRow("compaction") << int(TWhileAway::Compaction);
    QTest::newRow("another process appends") << int(TWhileAway::OtherProcessAppends);
    QTest::newRow("another process compacts") << int(TWhileAway::OtherProcessCompacts);
}

void TMessageListTest::KeptRowsComeBackOnlyWhileTheyAreTheFiles()
{
    QFETCH(int, change);
    Window = std::make_unique<TfrmMain>();
    Window->resize(900, 500);
    Window->show();
    TMessageViews& views = Window->Views();
    Select(kInboxNodeIndex);
    Model().SetSort(kDateColumn, true);
    // Marks made while the inbox shows are in its kept rows.
    views.SetRowRead(RowOfUidl("uid3"), false);
    views.SetRowMark(RowOfUidl("uid2"), kSpamFlag);
    views.EndRowChanges();
    // Every text read, as a fresh fill sorted by date would not have them.
    for (int i = 0; i < Model().rowCount(); ++i)
        Model().data(Model().index(i, kSubjectColumn), Qt::DisplayRole);

    Select(kDeletedNodeIndex);
    switch (static_cast<TWhileAway>(change)) {
    case TWhileAway::Nothing:
        break;
    case TWhileAway::CheckStores: {
        TInboxFile checks(kAccount);
        std::vector<TMessageRecord> arrived{Message(700, kInboxFolder), Message(701, kInboxFolder)};
        views.NewMessagesArrived(checks, arrived);
        break;
    }
    case TWhileAway::CheckKills: {
        TInboxFile checks(kAccount);
        views.MessageKilled(checks, checks.FindByUidl("uid21"));
        break;
    }
    case TWhileAway::CheckRemoves: {
        TInboxFile checks(kAccount);
        views.MessageRemoved(checks, checks.FindByUidl("uid22"));
        break;
    }
    case TWhileAway::CheckAddsFlags: {
        TInboxFile checks(kAccount);
        views.MessageFlagsAdded(checks, checks.FindByUidl("uid23"), kSuspiciousFlag);
        break;
    }
    case TWhileAway::Undelete:
        views.UndeleteRow(RowOfUidl("uid7"));
        views.EndRowChanges();
        break;
    case TWhileAway::Delete:
        views.DeleteRow(RowOfUidl("uid7"));
        views.EndRowChanges();
        break;
    case TWhileAway::Compaction:
        views.Accounts().InboxFile(*views.Accounts().Find(kAccount)).Compact();
        break;
    case TWhileAway::OtherProcessAppends: {
        // Not through the window: only the file tells.
        TInboxFile other(kAccount);
        std::vector<TMessageRecord> stored{Message(702, kInboxFolder)};
        AppendMessages(other, stored);
        break;
    }
    case TWhileAway::OtherProcessCompacts: {
        // The window's file object still maps the file that the rename replaced.
        TInboxFile other(kAccount);
        other.DeleteAt(other.FindByUidl("uid24"));
        other.Compact();
        break;
    }
    }
    Select(kInboxNodeIndex);
    if (static_cast<TWhileAway>(change) == TWhileAway::Nothing) {
        // Listed again from the kept rows: their texts came along.
        for (int i = 0; i < Model().rowCount(); ++i)
            QVERIFY(Model().Row(i).TextsRead);
    }
    Verify(kInboxFolder);
}

void TMessageListTest::KeptRowsFollowMarksMadeInAnotherList()
{
    Window = std::make_unique<TfrmMain>();
    Window->resize(900, 500);
    Window->show();
    TMessageViews& views = Window->Views();
    Select(kAllInboxNodeIndex);
    Model().SetSort(kDateColumn, true);
    for (int i = 0; i < Model().rowCount(); ++i)
        Model().data(Model().index(i, kSubjectColumn), Qt::DisplayRole);
    // The account's own inbox lists the same records as the kept rows of all accounts.
    Select(kInboxNodeIndex);
    views.SetRowRead(RowOfUidl("uid3"), false);
    views.SetRowRead(RowOfUidl("uid1"), true);
    views.SetRowMark(RowOfUidl("uid2"), kSpamFlag);
    views.SetRowMark(RowOfUidl("uid5"), 0);
    views.EndRowChanges();
    Select(kAllInboxNodeIndex);
    for (int i = 0; i < Model().rowCount(); ++i)
        QVERIFY(Model().Row(i).TextsRead);
    Verify(kInboxFolder);
}

QTEST_MAIN(TMessageListTest)
#include "message_list_test.moc"
