#pragma once
#include "ui/main/node_kind.h"

// When the main window's commands are enabled. Plain values in, plain values out, so
// the rules are tested without a window.

// What the rules look at.
struct TCommandContext {
    int ActiveAccounts = 0;
    bool Busy = false;            // the start-up update check runs
    bool CheckRunning = false;    // some account is checked or queued
    bool AllAccountsNode = true;  // the node (or tab) belongs to all accounts
    TNodeKind Kind = kAccountNode;
    bool AccountBeingChecked = false;
    bool HasDeleted = false;      // the node's account (or all) has deleted messages
    bool HasKilled = false;
    int SelectedRows = 0;
};

struct TFileCommands {
    bool CheckAll = false; // also the check-account submenu
    bool StopAll = false;
};

// The Account menu, the tree's pop-up and (without the dialogs) the check-status tab's.
struct TAccountCommands {
    bool Properties = false;
    bool Delete = false;
    int CheckCaption = 0; // string number
    bool Check = false;
    int StopCaption = 0;
    bool Stop = false;
    bool AdvancedShown = false; // the advanced submenu and its separator
    bool ForceStop = false;
    bool ClearServerInbox = false;
    bool AddManageImport = false;
    bool ClearDeleted = false;
    bool ClearKilled = false;
};

struct TToolbarCommands {
    bool CheckAll = false;
    bool CheckMail = false;
    bool Stop = false;
    bool Managers = false; // filters, friends, filter updates, options
    bool Kill = false;
    bool ApplyRules = false;
    bool AddRuleOrFriend = false;
};

TFileCommands FileCommands(const TCommandContext& c);
TAccountCommands AccountCommands(const TCommandContext& c);
TToolbarCommands ToolbarCommands(const TCommandContext& c);

// The Message menu and the list's pop-up, by node, selection and the one selected
// row's read flag and marks.
struct TMessageContext {
    TNodeKind Kind = kAccountNode;
    int SelectedRows = 0;
    int ListedRows = 0;
    bool CheckRunning = false;
    bool Busy = false;
    bool SelectedRead = false;        // with one row selected
    std::uint16_t SelectedFlags = 0;  // with one row selected
};

struct TMessageCommands {
    bool Delete = false;
    int DeleteCaption = 0; // string number; the hint is that number + 254
    bool KillShown = false;
    bool Kill = false;
    bool KillAllSpam = false;
    bool UndeleteShown = false;
    bool Undelete = false;
    bool MarkAsRead = false;
    bool MarkAsUnread = false;
    bool MarkAsSuspicious = false;
    bool MarkAsSpam = false;
    bool MarkAsNormal = false;
    bool ListActions = false; // mark all as read, select all, mark all normal, select by mark
    bool Send = false;        // send error message, complain, forward, report spam
    bool Retrieve = false;    // read again
    bool ApplyFilters = false;
    bool ApplyFiltersToAll = false;
    bool AddFilterOrFriend = false;
};

TMessageCommands MessageCommands(const TMessageContext& c);

// The tray menu, from the window's state.
struct TTrayContext {
    TCommandContext Commands;
    bool Ready = true;          // no configuration dialog is open
    bool Hidden = false;        // the window is hidden in the tray
    bool WindowActive = true;   // the window is the foreground window, no modal dialog of it open
    bool ExitEnabled = true;    // File ▸ Exit is enabled
};

struct TTrayCommands {
    bool CheckAll = false; // also the check-account submenu
    bool Stop = false;
    bool OpenShown = false;
    bool Open = false;
    bool CloseShown = false;
    bool Close = false;
    bool Exit = false;
    bool Options = false;
};

TTrayCommands TrayCommands(const TTrayContext& c);
