#pragma once
#include "ui/main/command_rules.h"

#include <QObject>
#include <QTimer>

#include <functional>
#include <vector>

class QAction;
class QMenu;
class QMenuBar;
class QTreeView;
class TAccountTree;
class TCheckAccounts;
class TMessageListModel;
class TMessageRecord;
class TMessageViews;

// The Message menu and the message list's pop-up: what the user does to listed
// messages in the local index (read, marks, delete, move back to the inbox, select,
// the rules run again), rules and friends made from a message, and the kills handed
// to the check scheduler. Enabled by MessageCommands.
class TMessageActions : public QObject {
    Q_OBJECT
public:
    // The menu goes into the bar before the menu of `before` (null: at the end);
    // context: the window's busy and check state for the rules.
    TMessageActions(QMenuBar& bar, QAction* before, QTreeView& list, TMessageListModel& model, TMessageViews& views,
                    TAccountTree& tree, TCheckAccounts& checks, std::function<TMessageContext()> context);

    void UpdateEnabling();
    // A row became selected by the user: the read timer runs iff the window may mark it.
    void RowSelected(bool windowShownAndActive);
    QMenu* Menu() const { return MessageMenu; }
    TMessageContext CurrentContext() const { return Context(); }

    QAction* Kill;
    QAction* Delete;
    QAction* Undelete;
    QAction* KillAllSpam;
    QAction* MarkAsRead;
    QAction* MarkAsUnread;
    QAction* MarkAllAsRead;
    QAction* MarkAsSuspicious;
    QAction* MarkAsSpam;
    QAction* MarkAsNormal;
    QAction* AddFilter;
    QAction* AddFriend;
    QAction* ApplyFilters;
    QAction* SelectAll;
    QAction* MarkAllAsNormal;
    QAction* ApplyFiltersToAll;
    QAction* SelectSuspicious;
    QAction* SelectSpam;
    QAction* SelectSuspiciousAndSpam;

Q_SIGNALS:
    // Rows were selected by an action; the preview follows the selection.
    void SelectionDone();

private:
    std::vector<int> SelectedRows() const;
    void SetRead(const std::vector<int>& rows, bool read);
    void SetMark(const std::vector<int>& rows, std::uint16_t mark);
    void DeleteSelected(bool undelete);
    void KillRows(const std::vector<int>& rows);
    // The rules again over the rows' stored messages; kills go to the scheduler.
    void ApplyFiltersTo(const std::vector<int>& rows);
    // A rule or a friend from the one selected message, while no check runs; the filters
    // file is put in order after it.
    void AddFilterFromSelected();
    void AddFriendFromSelected();
    // The record of the one selected row with the texts of what (kRead... bits); false
    // when there is none.
    bool ReadSelectedMessage(TMessageRecord& message, int what);
    void SelectByMark(std::uint16_t mask);
    void ReadTimerFired();

    QMenu* MessageMenu;
    QTreeView& List;
    TMessageListModel& Model;
    TMessageViews& Views;
    TAccountTree& Tree;
    TCheckAccounts& Checks;
    std::function<TMessageContext()> Context;
    QTimer ReadTimer;
    bool Selecting = false;
};
