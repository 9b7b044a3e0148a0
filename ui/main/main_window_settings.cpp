// The main window's options dialog and the settings it applies at once.
#include "ui/main/main_window.h"
#include "ui_main_window.h"

#include "app/settings.h"
#include "checking/check_accounts.h"
#include "ui/main/learned_filter_panel.h"
#include "ui/main/main_actions.h"
#include "ui/main/message_views.h"
#include "ui/main/schedule_timer.h"
#include "ui/main/tray_icon.h"
#include "ui/options/options_dialog.h"

void TfrmMain::ConnectSettingsCommands()
{
    TMainActions& a = *Commands;
    // All three actions open the same dialog through OpenOptions.
    for (QAction* action : {a.ToolsOptions, a.ToolOptions, a.TrayOptions})
        connect(action, &QAction::triggered, this, &TfrmMain::OpenOptions);
}

void TfrmMain::OpenOptions()
{
    // The dialog opens only while no check runs, no update is busy and no options dialog is
    // already open. OptionsOpen covers the time the modal dialog runs, when another of the three
    // actions could still fire.
    if (CheckRunning() || UpdateBusy || OptionsOpen)
        return;
    OptionsOpen = true;
    TfrmOptions options(this);
    options.exec();
    OptionsOpen = false;
    // Settings are applied only when the dialog reports a change, and its two recent-view flags
    // decide whether the shown list must be refilled.
    if (options.Changed())
        ApplySettings(options.InboxRecentChanged(), options.KilledRecentChanged());
}

void TfrmMain::ApplySettings(bool inboxRecentChanged, bool killedRecentChanged)
{
    ScheduleTimer->LoadSettings();
    {
        // The braces end the TSettings object before the timers and views are refreshed.
        TSettings settings;
        MaxThreads = settings.MaxCheckingThreadCount();
        MessageViews->Accounts().SetMaxOpen(settings.MaxOpenedInboxFileCount());
    }
    ReevaluateTimer();
    LearnedPanel->Refresh();
    ApplyFontSize();
    ApplyViewSettings();
    ApplyPaneHeights();
    const TNodeKind kind = Form->tvwAccountView->SelectedKind();
    // The list is refilled only when the selected node is the recent view whose own setting
    // changed; a change to the other recent view leaves it alone.
    if ((inboxRecentChanged && kind == kInboxRecentNode) || (killedRecentChanged && kind == kKilledRecentNode))
        MessageViews->FillMessageList();
}
