/*
 * Keeps the account tree, the folder list and the message list model in step with the inbox files
 * and with the per-account counts in Map. FillMessageList shows an account node's folder list, or
 * fills the model for a folder or view node. It uses the kept rows of the node shown before when
 * they still match their files, and otherwise scans each inbox through FillFromAccount. Every
 * change handler runs inside a TChangeScope: it writes the record first, then moves the counts in
 * Map, then the captions, folder rows, listed row and view counters, and ends with CountsChanged.
 * The user's row edits collect their accounts in Touched, which EndRowChanges turns into caption
 * updates.
 */
#include "ui/main/message_views.h"

#include "app/global_names.h"
#include "app/settings.h"
#include "storage/folder_moves.h"
#include "ui/common/busy_cursor.h"
#include "ui/main/account_tree.h"
#include "ui/main/message_list_model.h"

#include <QTreeView>
#include <QTreeWidget>

#include <map>

namespace {

// The folder list's rows: inbox, killed, deleted.
constexpr std::uint8_t kFolderRows[3] = {kInboxFolder, kKilledFolder, kDeletedFolder};
const char* const kFolderCaptions[3] = {"收件箱", "已杀除邮件", "已删除邮件"};

// Any folder other than inbox or killed lands on row 2, the deleted row, which matches the order
// of kFolderRows.
int FolderRow(std::uint8_t folder)
{
    return folder == kInboxFolder ? 0 : folder == kKilledFolder ? 1 : 2;
}

// Used for arriving records, whose texts are already at hand, so the inserted row never goes
// through the model's text reader.
void SetTexts(TMessageRow& row, const TMessageRecord& m)
{
    row.From = m.From();
    row.Subject = m.Subject();
    row.Reason = m.RuleDescription();
    row.TextsRead = true;
}

// The row of a record read with its summary only; texts are read when needed.
TMessageRow RowOf(std::int32_t accountId, const TMessageRecord& m)
{
    TMessageRow row;
    row.AccountId = accountId;
    row.Position = m.Position;
    row.Read = m.ReadMark;
    row.Flags = m.Flags;
    row.Size = m.Size;
    row.DateSent = m.DateSent;
    return row;
}

} // namespace

TMessageViews::TMessageViews(TAccountTree& tree, QTreeWidget& folderList, QTreeView& messageList,
                             TMessageListModel& model, QObject* parent)
    : QObject(parent), Tree(tree), FolderList(folderList), MessageList(messageList), Model(model)
{
    // The all-accounts branch is made in the constructor, before any AddAccount call can add an
    // account branch.
    Tree.AddBranch(TAccountMap::kAllAccounts, std::string());
    Model.SetTextReader([this](std::span<TMessageRow* const> rows) {
        // One read of each account's inbox file for all of its rows.
        std::map<std::int32_t, std::vector<TMessageRow*>> byAccount;
        for (TMessageRow* row : rows)
            byAccount[row->AccountId].push_back(row);
        // Rows whose account is no longer in Map are skipped and left without texts.
        for (auto& [id, listed] : byAccount) {
            TAccountInfo* account = Map.Find(id);
            if (!account)
                continue;
            std::vector<std::int64_t> positions;
            positions.reserve(listed.size());
            for (const TMessageRow* row : listed)
                positions.push_back(row->Position);
            Map.InboxFile(*account).ReadListTexts(
                positions, [&](std::size_t i, std::string from, std::string subject, std::string reason) {
                    listed[i]->From = std::move(from);
                    listed[i]->Subject = std::move(subject);
                    listed[i]->Reason = std::move(reason);
                });
        }
    });
}

void TMessageViews::AddAccount(std::int32_t id, const std::string& name)
{
    // Kept rows are dropped, so no node is listed again from rows taken before this account
    // existed.
    Kept.Forget();
    Map.Add(id, name);
    Tree.AddBranch(id, name);
    UpdateCaptions(id);
}

void TMessageViews::RemoveAccount(std::int32_t id, bool writeCounts)
{
    Map.Remove(id, writeCounts);
    Tree.RemoveBranch(id);
    // After the branch went: its removal selected another node and kept the rows shown.
    Kept.Forget();
    UpdateCaptions(TAccountMap::kAllAccounts);
}

void TMessageViews::UpdateCaptions(std::int32_t id)
{
    // Redraws the account's own captions, then those of the all-accounts node, whose counts
    // include this account; the second step is skipped when the id is the all-accounts node
    // itself.
    if (TAccountInfo* account = Map.Find(id))
        Tree.UpdateCaptions(*account);
    if (id != TAccountMap::kAllAccounts)
        Tree.UpdateCaptions(Map.All());
}

void TMessageViews::FillMessageList()
{
    const std::int32_t id = Tree.SelectedAccount();
    TAccountInfo* account = Map.Find(id);
    if (!account)
        return;
    const TNodeKind kind = Tree.SelectedKind();
    TBusyCursor busy;
    // other is true when nothing is listed or when the selected account or node kind differs from
    // the listed one. Selecting the node already listed therefore fills it again from the files.
    const bool other = !Listed || *Listed != std::make_pair(id, kind);
    // Taken before the list shown is kept in their place: two folders shown in turn are
    // each listed again from their rows.
    std::optional<TKeptList::TTaken> kept = other && kind != kAccountNode ? Kept.Take(id, kind) : std::nullopt;
    // The listed rows are kept only when switching to another node and while their account still
    // exists. TakeRows leaves the model empty for the fill below.
    if (Listed && other && Map.Find(Listed->first))
        Kept.Keep(Listed->first, Listed->second, Model.TakeRows(), Model.Order(), std::move(ListedStamp));
    // Until a folder or view is filled, no node counts as listed, and an account node leaves it
    // so.
    Listed.reset();
    if (kind == kAccountNode) {
        FillFolderList(*account);
        Q_EMIT ListShown(false);
    } else {
        ViewTotal = ViewUnread = 0;
        if (kept) {
            // Kept rows arrive with the order they were sorted in, and SetRows sorts them again
            // only if the model's order changed since.
            Model.SetRows(std::move(kept->Rows), kept->Order);
            ListedStamp = std::move(kept->Stamp);
        } else {
            // Stamped before the scan, the files open (opening marks them): a record
            // added while it runs makes the rows older than the stamp.
            for (std::int32_t accountId : AccountsOf(id))
                Map.InboxFile(*Map.Find(accountId));
            ListedStamp = StampOf(InboxFilesOf(id));
            std::vector<TMessageRow> rows;
            // For all accounts, every account's rows go into one vector, which SetRows then sorts
            // once.
            if (id == TAccountMap::kAllAccounts) {
                for (std::int32_t accountId : Map.Ids())
                    FillFromAccount(*Map.Find(accountId), kind, rows);
            } else {
                FillFromAccount(*account, kind, rows);
            }
            Model.SetRows(std::move(rows));
        }
        Listed.emplace(id, kind);
        Q_EMIT ListShown(true);
        // The first row becomes current only when the list has any rows.
        if (Model.rowCount() > 0)
            MessageList.setCurrentIndex(Model.index(0, 0));
    }
    Q_EMIT CountsChanged();
}

// ListedCurrent is decided before the change: the list counts as current only if its files still
// match the stamp. Kept rows survive only when the caller says the change follows into them and
// they are still unchanged; otherwise they are forgotten at once.
TMessageViews::TChangeScope::TChangeScope(TMessageViews& views, bool keptFollow)
    : Views(views), ListedCurrent(views.Listed && FilesUnchanged(views.ListedStamp)),
      KeptCurrent(keptFollow && views.Kept.Holds() && views.Kept.Unchanged())
{
    if (!KeptCurrent)
        Views.Kept.Forget();
}

// Runs after the change. A list that matched its files before is restamped against the files as
// they are now, so the change itself does not make the list look stale.
TMessageViews::TChangeScope::~TChangeScope()
{
    if (ListedCurrent)
        Views.ListedStamp = StampOf(Views.InboxFilesOf(Views.Listed->first));
    // FollowInKept may have forgotten the kept rows during the change, so Holds is checked again
    // before restamping.
    if (KeptCurrent && Views.Kept.Holds())
        Views.Kept.Restamp();
}

void TMessageViews::FollowInKept(std::int32_t account, std::int64_t position, bool flags,
                                 const std::function<void(TMessageRow&)>& change)
{
    TMessageRow* kept = Kept.Find(account, position);
    if (!kept)
        return;
    // Sorted by a flag's picture, the kept order would no longer hold.
    if (flags && Kept.SortedByFlags())
        Kept.Forget();
    else
        change(*kept);
}

std::vector<std::int32_t> TMessageViews::AccountsOf(std::int32_t id) const
{
    // All accounts expands to every id in Map; a single account becomes a one-element list.
    return id == TAccountMap::kAllAccounts ? Map.Ids() : std::vector<std::int32_t>{id};
}

std::vector<std::string> TMessageViews::InboxFilesOf(std::int32_t id) const
{
    std::vector<std::string> files;
    for (std::int32_t accountId : AccountsOf(id))
        files.push_back(InboxFilePath(accountId));
    return files;
}

void TMessageViews::FillFromAccount(TAccountInfo& account, TNodeKind kind, std::vector<TMessageRow>& rows)
{
    const TNodeFilter filter = FilterOfKind(kind);
    TInboxFile& inbox = Map.InboxFile(account);
    // Room for every record at once: growing a list of 70,000 rows step by step copies
    // them into fresh pages several times, and room never used takes no memory.
    rows.reserve(rows.size() + inbox.ReadRecordCount());
    // Only recent views get a threshold; other kinds pass 0.
    inbox.SetView(filter.Folders, filter.MarkFilter, filter.MarkMask, filter.Recent,
                  filter.Recent ? RecentThreshold(kind) : 0, filter.UnreadOnly);
    TMessageRecord m;
    // The scan stops at the end of the file, on a stream error or on an invalid record, and the
    // rows read up to then are kept.
    while (!inbox.AtEnd()) {
        inbox.ReadNextSelected(m, 0);
        if (!inbox.Stream.Good() || !m.IsValid())
            break;
        rows.push_back(RowOf(account.Id, m));
        // Only view kinds count their rows here. Folder nodes take their counts from the account
        // totals in SelectedCounts.
        if (IsViewKind(kind)) {
            ++ViewTotal;
            if (!m.ReadMark)
                ++ViewUnread;
        }
        inbox.GoToNext();
    }
    inbox.EndScan();
}

TDateTime TMessageViews::RecentThreshold(TNodeKind kind) const
{
    TSettings settings;
    const bool inbox = kind == kInboxRecentNode;
    const int type = inbox ? settings.ShowInboxRecentMessagesType() : settings.ShowKilledRecentMessagesType();
    switch (type) {
    case 1:
        // Type 1 counts from the start of the last check batch, or from the program start when no
        // batch source is set. Type 2 subtracts the configured last-days setting from Now(). Any
        // other type counts from the program start.
        return BatchStart ? BatchStart() : ProgramStart;
    case 2:
        return Now() - (inbox ? settings.ShowInboxRecentLastDays() : settings.ShowKilledRecentLastDays());
    default:
        return ProgramStart;
    }
}

void TMessageViews::FillFolderList(const TAccountInfo& account)
{
    FolderList.clear();
    // One item is made per folder, in kFolderRows order, so FolderRow can find each item later by
    // its index. Columns 1 and 2 hold the unread and total counts.
    for (int i = 0; i < 3; ++i) {
        auto* item = new QTreeWidgetItem(&FolderList);
        item->setData(0, Qt::UserRole, kFolderRows[i]);
        item->setText(0, QString::fromUtf8(kFolderCaptions[i]));
        item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        item->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
        UpdateFolderRow(account, kFolderRows[i]);
    }
    FolderList.setCurrentItem(FolderList.topLevelItem(0));
}

void TMessageViews::UpdateFolderRow(const TAccountInfo& account, std::uint8_t folder)
{
    // With the folder list empty, topLevelItem gives null and nothing is changed.
    QTreeWidgetItem* item = FolderList.topLevelItem(FolderRow(folder));
    if (!item)
        return;
    item->setText(1, QString::number(account.Unread[folder]));
    item->setText(2, QString::number(account.Totals[folder]));
    QFont font = item->font(0);
    // A folder with unread messages is shown bold across all three columns.
    font.setBold(account.Unread[folder] > 0);
    for (int column = 0; column < 3; ++column)
        item->setFont(column, font);
}

bool TMessageViews::SelectionShows(std::int32_t id) const
{
    const std::int32_t selected = Tree.SelectedAccount();
    // The all-accounts node shows every account, so it counts as showing any id.
    return selected == id || selected == TAccountMap::kAllAccounts;
}

void TMessageViews::NewMessagesArrived(TInboxFile& inbox, std::span<TMessageRecord> messages)
{
    // Kept rows are never followed for arrivals, so the scope forgets them, as they would lack the
    // new records.
    const TChangeScope scope(*this, false);
    AppendMessages(inbox, messages);
    const std::int32_t id = inbox.AccountId();
    TAccountInfo* account = Map.Find(id);
    if (!account)
        return;
    // Each record moves from -1 (no folder) into its own folder, and counts as unread when it has
    // no read mark.
    for (const TMessageRecord& message : messages)
        Map.Count(*account, -1, message.Status, !message.ReadMark);
    UpdateCaptions(id);
    if (!SelectionShows(id))
        return;
    const TNodeKind kind = Tree.SelectedKind();
    for (const TMessageRecord& message : messages) {
        const std::uint8_t folder = message.Status;
        if (kind == kAccountNode) {
            // Account nodes show the folder list, so only the count row of the record's folder is
            // redrawn.
            UpdateFolderRow(*Map.Find(Tree.SelectedAccount()), folder);
        } else if (JoinsListOnArrival(kind, folder, message.Flags)) {
            TMessageRow row = RowOf(id, message);
            SetTexts(row, message);
            const int at = Model.InsertRow(row);
            // A record whose row was current when MessageRemoved took it, and which comes back
            // with the same UIDL, becomes current again. ReplacedAccount is reset so this happens
            // only once.
            if (id == ReplacedAccount && message.Uidl() == ReplacedUidl) {
                ReplacedAccount = -1;
                MessageList.setCurrentIndex(Model.index(at, 0));
            }
            if (IsViewKind(kind)) {
                ++ViewTotal;
                if (!message.ReadMark)
                    ++ViewUnread;
            }
        }
    }
    Q_EMIT CountsChanged();
}

void TMessageViews::MessageKilled(TInboxFile& inbox, std::int64_t position)
{
    const TChangeScope scope(*this, false);
    // The record moves to the killed folder in the file; before holds its folder and read mark as
    // they were before the move.
    const TMessageSummary before = KillStoredMessage(inbox, position, Now());
    TAccountInfo* account = Map.Find(inbox.AccountId());
    // A record that was already in the killed folder changes no counts and no rows.
    if (!account || before.Folder == kKilledFolder)
        return;
    Map.Count(*account, before.Folder, kKilledFolder, !before.ReadMark);
    ShowMessageLeft(*account, position, before.Folder, !before.ReadMark, true);
}

void TMessageViews::MessageRemoved(TInboxFile& inbox, std::int64_t position)
{
    const TChangeScope scope(*this, false);
    const int shown = Model.FindRow(inbox.AccountId(), position);
    // When the removed record's row is current, its UIDL is saved before the record goes, so
    // NewMessagesArrived can make its new row current if a check reads it again.
    if (shown >= 0 && MessageList.currentIndex().row() == shown) {
        TMessageRecord stored;
        inbox.ReadSelectedAt(stored, 0, position);
        ReplacedAccount = inbox.AccountId();
        ReplacedUidl = stored.Uidl();
    }
    const TMessageSummary before = RemoveStoredMessage(inbox, position);
    TAccountInfo* account = Map.Find(inbox.AccountId());
    if (!account)
        return;
    // The move to -1 takes the record out of the file, and so out of every folder's counts.
    Map.Count(*account, before.Folder, -1, !before.ReadMark);
    ShowMessageLeft(*account, position, before.Folder, !before.ReadMark, false);
}

void TMessageViews::ShowMessageLeft(TAccountInfo& account, std::int64_t position, std::uint8_t folder, bool unread,
                                    bool killed)
{
    UpdateCaptions(account.Id);
    if (!SelectionShows(account.Id))
        return;
    const TNodeKind kind = Tree.SelectedKind();
    if (kind == kAccountNode) {
        // The folder list shows the selected account, which may be the all-accounts entry rather
        // than the record's own account.
        const TAccountInfo& shown = *Map.Find(Tree.SelectedAccount());
        UpdateFolderRow(shown, folder);
        // A kill also moves the record into the killed folder, so that folder's row changes too.
        if (killed)
            UpdateFolderRow(shown, kKilledFolder);
    } else {
        // A removed record is never left on the screen, whatever the node.
        const int row = Model.FindRow(account.Id, position);
        // A killed record's row leaves only when LeavesListOnMove says the listed node stops
        // showing it after the move; a removed record's row always leaves.
        if (row >= 0 && (!killed || LeavesListOnMove(kind, folder))) {
            Model.RemoveRowAt(row);
            if (IsViewKind(kind)) {
                --ViewTotal;
                if (unread)
                    --ViewUnread;
            }
        }
    }
    Q_EMIT CountsChanged();
}

void TMessageViews::MessageFlagsAdded(TInboxFile& inbox, std::int64_t position, std::uint16_t flags)
{
    // Flags follow into kept rows, so the scope keeps current kept rows and restamps them
    // afterwards.
    const TChangeScope scope(*this, true);
    AddMessageFlags(inbox, position, flags);
    const std::int32_t id = inbox.AccountId();
    FollowInKept(id, position, true, [flags](TMessageRow& kept) { kept.Flags |= flags; });
    if (!SelectionShows(id) || Tree.SelectedKind() == kAccountNode)
        return;
    const int row = Model.FindRow(id, position);
    // The new flags are ORed onto the row's own flags, so this path only ever adds flags.
    if (row >= 0)
        Model.SetRowFlags(row, Model.Row(row).Flags | flags);
}

void TMessageViews::ClearFolder(std::int32_t id, std::uint8_t folder)
{
    const TChangeScope scope(*this, false);
    TAccountInfo* target = Map.Find(id);
    if (!target)
        return;
    {
        TBusyCursor busy;
        const std::vector<std::int32_t> ids = AccountsOf(id);
        // The counts are cleared once on the target, which for id -1 is the all-accounts entry.
        // Each inbox file then clears the folder and writes its account's counts as they now
        // stand.
        Map.ClearFolderCounts(*target, folder);
        for (std::int32_t accountId : ids) {
            TAccountInfo& account = *Map.Find(accountId);
            TInboxFile& inbox = Map.InboxFile(account);
            inbox.ClearFolder(folder);
            inbox.WriteFolderCounts(account.Totals, account.Unread);
            inbox.Flush();
            Tree.UpdateCaptions(account);
        }
        Tree.UpdateCaptions(Map.All());
    }
    // The display is updated when the cleared account is shown, or when every account was cleared.
    if (!SelectionShows(id) && id != TAccountMap::kAllAccounts)
        return;
    const TNodeKind kind = Tree.SelectedKind();
    if (kind == kAccountNode) {
        UpdateFolderRow(*Map.Find(Tree.SelectedAccount()), folder);
    } else if (ListedFolderCleared(kind, folder)) {
        // Rows are dropped only when the listed node shows the cleared folder, and the view
        // counters are reset along with them.
        Model.SetRows({});
        ViewTotal = ViewUnread = 0;
    }
    Q_EMIT CountsChanged();
}

void TMessageViews::SetRowRead(int row, bool read)
{
    const TChangeScope scope(*this, true);
    const TMessageRow& shown = Model.Row(row);
    TAccountInfo* account = Map.Find(shown.AccountId);
    if (!account)
        return;
    TInboxFile& inbox = Map.InboxFile(*account);
    // Only a read mark that actually changes touches the file and the counts, but the row and its
    // kept copy are updated either way.
    if (inbox.ReadMarkAt(shown.Position) != read) {
        inbox.SetReadMarkAt(read, shown.Position);
        inbox.Flush();
        const std::uint8_t folder = FolderOfKind(Tree.SelectedKind());
        // Counts move in the listed node's folder: marking a row read takes one from unread, and
        // marking it unread adds one.
        const int change = read ? -1 : 1;
        account->Unread[folder] += change;
        Map.All().Unread[folder] += change;
        if (IsViewKind(Tree.SelectedKind()))
            ViewUnread += change;
        // The captions of this account are redrawn later, by EndRowChanges.
        Touched.insert(account->Id);
    }
    FollowInKept(shown.AccountId, shown.Position, false, [read](TMessageRow& kept) { kept.Read = read; });
    Model.SetRowRead(row, read);
}

void TMessageViews::SetRowMark(int row, std::uint16_t mark)
{
    const TChangeScope scope(*this, true);
    const TMessageRow& shown = Model.Row(row);
    TAccountInfo* account = Map.Find(shown.AccountId);
    if (!account)
        return;
    // The suspicious and spam bits are cleared and mark takes their place, while other flags are
    // kept. A mark of 0 clears both bits.
    const auto flags = static_cast<std::uint16_t>((shown.Flags & ~(kSuspiciousFlag | kSpamFlag)) | mark);
    TInboxFile& inbox = Map.InboxFile(*account);
    inbox.SetFlagsAt(flags, shown.Position);
    inbox.Flush();
    FollowInKept(shown.AccountId, shown.Position, true, [flags](TMessageRow& kept) { kept.Flags = flags; });
    Model.SetRowFlags(row, flags);
}

void TMessageViews::MoveRow(int row, int to)
{
    const TChangeScope scope(*this, false);
    const TMessageRow shown = Model.Row(row);
    TAccountInfo* account = Map.Find(shown.AccountId);
    if (!account)
        return;
    const std::uint8_t from = FolderOfKind(Tree.SelectedKind());
    TInboxFile& inbox = Map.InboxFile(*account);
    // A negative target deletes the record from the file; otherwise the record's status becomes
    // the target folder.
    if (to < 0)
        inbox.DeleteMessageAt(shown.Position);
    else
        inbox.SetStatusAt(static_cast<std::uint8_t>(to), shown.Position);
    // Counts move from the listed node's folder to the target folder, or out of the file when the
    // target is -1.
    Map.Count(*account, from, to, !shown.Read);
    inbox.WriteFolderCounts(account->Totals, account->Unread);
    inbox.Flush();
    if (IsViewKind(Tree.SelectedKind())) {
        --ViewTotal;
        if (!shown.Read)
            --ViewUnread;
    }
    Model.RemoveRowAt(row);
    Touched.insert(account->Id);
}

void TMessageViews::DeleteRow(int row)
{
    const TNodeKind kind = Tree.SelectedKind();
    // A delete from the inbox or its views goes to the deleted folder; a delete from any other
    // folder removes the record from the file.
    MoveRow(row, FolderOfKind(kind) == kInboxFolder ? kDeletedFolder : -1);
}

void TMessageViews::UndeleteRow(int row)
{
    MoveRow(row, kInboxFolder);
}

void TMessageViews::SetRowFiltered(int row, std::int64_t position, std::uint16_t flags, const std::string& reason)
{
    const TChangeScope scope(*this, false);
    // The model moves the row itself; the scope only restamps the list against the changed file.
    Model.SetRowFiltered(row, position, flags, reason);
}

void TMessageViews::EndRowChanges()
{
    // Accounts no longer in Map are skipped, and the all-accounts captions are redrawn once after
    // the loop.
    for (std::int32_t id : Touched)
        if (TAccountInfo* account = Map.Find(id))
            Tree.UpdateCaptions(*account);
    Tree.UpdateCaptions(Map.All());
    Touched.clear();
    Q_EMIT CountsChanged();
}

void TMessageViews::SelectedCounts(int& total, int& unread)
{
    total = unread = 0;
    const TAccountInfo* account = Map.Find(Tree.SelectedAccount());
    if (!account)
        return;
    const TNodeKind kind = Tree.SelectedKind();
    // Views report the counters kept while filling and changing the list. Folders and account
    // nodes report the account's stored counts, and account nodes use the inbox's counts.
    if (IsViewKind(kind)) {
        total = ViewTotal;
        unread = ViewUnread;
        return;
    }
    const std::uint8_t folder = kind == kAccountNode ? kInboxFolder : FolderOfKind(kind);
    total = account->Totals[folder];
    unread = account->Unread[folder];
}

bool TMessageViews::HasMessages(std::int32_t id, std::uint8_t folder)
{
    const TAccountInfo* account = Map.Find(id);
    // An id not in Map reports no messages.
    return account && account->Totals[folder] > 0;
}
