#pragma once
#include "app/date_time.h"
#include "ui/main/account_map.h"
#include "ui/main/kept_list.h"
#include "ui/main/node_kind.h"

#include <QObject>

#include <functional>
#include <optional>
#include <set>

class QTreeView;
class QTreeWidget;
class TAccountTree;
class TMessageListModel;
class TMessageRecord;

// The account tree, the folder list and the message list kept in step with the inbox
// files: filling a list when a node is selected, and the moves a check or the user makes
// (new, killed, removed, flags added, folders cleared), with the counts of every
// account and of all accounts.
class TMessageViews : public QObject {
    Q_OBJECT
public:
    TMessageViews(TAccountTree& tree, QTreeWidget& folderList, QTreeView& messageList, TMessageListModel& model,
                  QObject* parent = nullptr);

    TAccountMap& Accounts() { return Map; }
    // When the last check batch started (the recent views of type 1 count from it).
    void SetBatchStartTime(std::function<TDateTime()> batchStart) { BatchStart = std::move(batchStart); }
    void SetProgramStartTime(TDateTime start) { ProgramStart = start; }

    // Account branches and their counts.
    void AddAccount(std::int32_t id, const std::string& name);
    void RemoveAccount(std::int32_t id, bool writeCounts);
    void UpdateCaptions(std::int32_t id);

    // Fills the list of the selected node; a folder shown before is listed again from
    // its kept rows when nothing changed since (a new selection of the node shown fills
    // it from the files).
    void FillMessageList();

    // Moves a check makes, through the thread's own inbox file.
    void NewMessagesArrived(TInboxFile& inbox, std::span<TMessageRecord> messages);
    void MessageKilled(TInboxFile& inbox, std::int64_t position);
    // A record removed by a check; when it is the current row and comes back (read
    // again from the server), its new row becomes the current one.
    void MessageRemoved(TInboxFile& inbox, std::int64_t position);
    void MessageFlagsAdded(TInboxFile& inbox, std::int64_t position, std::uint16_t flags);
    // Removes every record of the folder from one account or (id -1) every account.
    void ClearFolder(std::int32_t id, std::uint8_t folder);

    // What the user does to listed rows. Each changes the record, the counts of the
    // row's account and of all accounts, and the row; EndRowChanges then redraws the
    // captions of the accounts touched and the counts panel.
    void SetRowRead(int row, bool read);
    // mark: 0x02 suspicious, 0x04 spam or 0 normal, in place of the other two.
    void SetRowMark(int row, std::uint16_t mark);
    // The inbox and its views move the record to the deleted folder; other folders
    // remove it from the file. The row leaves the list.
    void DeleteRow(int row);
    // A row of the deleted folder goes back to the inbox and leaves the list.
    void UndeleteRow(int row);
    void EndRowChanges();
    // The rules ran again on a listed row: its record's new place, flags and reason.
    void SetRowFiltered(int row, std::int64_t position, std::uint16_t flags, const std::string& reason);

    // Counts of the selected node: account nodes their inbox, folders theirs, views the
    // rows they list.
    void SelectedCounts(int& total, int& unread);
    bool HasMessages(std::int32_t id, std::uint8_t folder);

Q_SIGNALS:
    // The counts panel must be redrawn.
    void CountsChanged();
    // The folder list or the message list became the shown one.
    void ListShown(bool messages);

private:
    TDateTime RecentThreshold(TNodeKind kind) const;
    // The listed row's record moves from the node's folder to another (-1: out of the
    // file) and leaves the list.
    void MoveRow(int row, int to);
    void FillFromAccount(TAccountInfo& account, TNodeKind kind, std::vector<struct TMessageRow>& rows);
    void FillFolderList(const TAccountInfo& account);
    // The account itself, or every account for all accounts.
    std::vector<std::int32_t> AccountsOf(std::int32_t id) const;
    // The inbox files a node of the account (or all accounts) lists.
    std::vector<std::string> InboxFilesOf(std::int32_t id) const;
    // Around every change the window makes or is told of: the list shown (kept right by
    // the change) and the kept rows (when the change is one they follow) match their files
    // as they are after it, if they matched them before it; other kept rows are forgotten.
    struct TChangeScope {
        TChangeScope(TMessageViews& views, bool keptFollow);
        ~TChangeScope();
        TMessageViews& Views;
        bool ListedCurrent;
        bool KeptCurrent;
    };
    // A read mark or flags (flags true) set on a record: the same in its kept row.
    void FollowInKept(std::int32_t account, std::int64_t position, bool flags,
                      const std::function<void(TMessageRow&)>& change);
    void UpdateFolderRow(const TAccountInfo& account, std::uint8_t folder);
    // The selected node shows this account's messages (its own branch or all accounts).
    bool SelectionShows(std::int32_t id) const;
    // The display after a message left folder.
    void ShowMessageLeft(TAccountInfo& account, std::int64_t position, std::uint8_t folder, bool unread,
                         bool killed);

    TAccountTree& Tree;
    QTreeWidget& FolderList;
    QTreeView& MessageList;
    TMessageListModel& Model;
    TAccountMap Map;
    std::function<TDateTime()> BatchStart;
    TDateTime ProgramStart = 0;
    int ViewTotal = 0;
    int ViewUnread = 0;
    std::set<std::int32_t> Touched;
    // The node whose rows the list holds, its files as the rows last matched them, and
    // the rows of the folder shown before it.
    std::optional<std::pair<std::int32_t, TNodeKind>> Listed;
    TListStamp ListedStamp;
    TKeptList Kept;
    // The account and UIDL of the current row that a re-read removed.
    std::int32_t ReplacedAccount = -1;
    std::string ReplacedUidl;
};
