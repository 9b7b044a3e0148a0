/*
 * Pure functions that turn a snapshot of the window state into enabled and shown flags, plus
 * caption message numbers, for the menus, toolbar and tray. They keep no state, so they can be
 * re-evaluated whenever that state changes. The same conditions recur throughout: Busy blocks
 * commands that start work, and a running check blocks changes to accounts, rules and managers.
 */
#include "ui/main/command_rules.h"

TFileCommands FileCommands(const TCommandContext& c)
{
    TFileCommands commands;
    // Checking needs at least one active account and no other work in progress.
    commands.CheckAll = c.ActiveAccounts > 0 && !c.Busy;
    commands.StopAll = c.CheckRunning;
    return commands;
}

TAccountCommands AccountCommands(const TCommandContext& c)
{
    TAccountCommands commands;
    // The all-accounts node gets its own captions and no properties, delete or advanced entries; a
    // single account gets per-account captions.
    if (c.AllAccountsNode) {
        commands.CheckCaption = 1127;
        commands.Check = c.ActiveAccounts > 0 && !c.Busy;
        commands.StopCaption = 1128;
        commands.Stop = c.CheckRunning;
    } else {
        commands.Properties = commands.Delete = !c.CheckRunning && !c.Busy;
        commands.CheckCaption = 1125;
        commands.Check = !c.Busy;
        commands.StopCaption = 1126;
        // For a single account, Stop and ForceStop are offered only while that account itself is
        // being checked.
        commands.Stop = c.AccountBeingChecked;
        commands.AdvancedShown = true;
        commands.ForceStop = commands.Stop;
        commands.ClearServerInbox = !c.Busy;
    }
    commands.AddManageImport = !c.CheckRunning && !c.Busy;
    commands.ClearDeleted = c.HasDeleted;
    commands.ClearKilled = c.HasKilled;
    return commands;
}

TToolbarCommands ToolbarCommands(const TCommandContext& c)
{
    TToolbarCommands commands;
    commands.CheckAll = commands.CheckMail = c.ActiveAccounts > 0 && !c.Busy;
    commands.Stop = c.CheckRunning;
    commands.Managers = !c.CheckRunning && !c.Busy;
    // Row commands need a selection in a message list, which the account node does not show.
    const bool rows = c.SelectedRows > 0 && c.Kind != kAccountNode;
    // Kill is off on the three killed nodes, whose messages are already killed.
    commands.Kill = rows && c.Kind != kKilledNode && c.Kind != kKilledRecentNode && c.Kind != kKilledUnreadNode && !c.Busy;
    commands.ApplyRules = rows && !c.Busy;
    commands.AddRuleOrFriend = c.SelectedRows == 1 && c.Kind != kAccountNode && !c.CheckRunning && !c.Busy;
    return commands;
}

TMessageCommands MessageCommands(const TMessageContext& c)
{
    TMessageCommands commands;
    const bool account = c.Kind == kAccountNode;
    const bool selected = !account && c.SelectedRows > 0;
    const bool killedNode = c.Kind == kKilledNode || c.Kind == kKilledRecentNode || c.Kind == kKilledUnreadNode;
    commands.Delete = selected;
    commands.DeleteCaption = killedNode || c.Kind == kDeletedNode ? 1112 : 1111;
    commands.KillShown = !killedNode;
    commands.Kill = selected && !c.Busy;
    commands.KillAllSpam = !account && c.ListedRows > 0 && !c.Busy;
    commands.UndeleteShown = c.Kind == kDeletedNode;
    commands.Undelete = selected;
    // With one row, the mark entries follow its state, and suspicious wins over spam. Example:
    // suspicious plus spam flags give MarkAsSuspicious false, MarkAsSpam true and MarkAsNormal
    // true.
    if (selected && c.SelectedRows == 1) {
        commands.MarkAsRead = !c.SelectedRead;
        commands.MarkAsUnread = c.SelectedRead;
        const bool suspicious = c.SelectedFlags & kSuspiciousFlag;
        const bool spam = !suspicious && (c.SelectedFlags & kSpamFlag);
        commands.MarkAsSuspicious = !suspicious;
        commands.MarkAsSpam = !spam;
        commands.MarkAsNormal = suspicious || spam;
    } else if (selected) {
        commands.MarkAsRead = commands.MarkAsUnread = commands.MarkAsSuspicious = commands.MarkAsSpam =
            commands.MarkAsNormal = true;
    }
    commands.ListActions = !account && c.ListedRows > 0;
    commands.Send = !account && c.SelectedRows == 1 && !c.Busy;
    // Retrieve is Send, except on the killed nodes.
    commands.Retrieve = commands.Send && !killedNode;
    commands.ApplyFilters = selected && !c.Busy;
    commands.ApplyFiltersToAll = commands.ListActions && !c.Busy;
    commands.AddFilterOrFriend = selected && c.SelectedRows == 1 && !c.CheckRunning && !c.Busy;
    return commands;
}

TTrayCommands TrayCommands(const TTrayContext& c)
{
    TTrayCommands t;
    t.CheckAll = c.Commands.ActiveAccounts > 0 && c.Ready && !c.Commands.Busy;
    t.Stop = c.Commands.CheckRunning;
    t.OpenShown = c.Hidden;
    t.CloseShown = !c.Hidden;
    // A hidden window can be opened or exited only when Ready; a shown window can be closed or
    // exited only while it is active.
    if (c.Hidden) {
        t.Open = c.Ready;
        t.Exit = c.Ready && c.ExitEnabled;
    } else {
        t.Close = c.WindowActive;
        t.Exit = c.WindowActive && c.ExitEnabled;
    }
    // Ready stands for "no dialog of the window is open", the options dialog among them.
    t.Options = !c.Commands.CheckRunning && !c.Commands.Busy && c.Ready && (c.Hidden || c.WindowActive);
    return t;
}
