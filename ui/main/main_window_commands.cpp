// The main window's commands: what each menu item, tool button and pop-up does.
#include "ui/main/main_window.h"
#include "ui_main_window.h"

#include "app/settings.h"
#include "checking/check_accounts.h"
#include "platform/codec.h"
#include "platform/shell_open.h"
#include "ui/common/help.h"
#include "ui/main/about_box.h"
#include "ui/main/exit_signals.h"
#include "ui/main/main_actions.h"
#include "ui/main/message_actions.h"
#include "ui/main/message_list_model.h"
#include "ui/main/message_views.h"
#include "ui/main/password_dialog.h"
#include "ui/main/preview_pane.h"
#include "ui/main/schedule_timer.h"
#include "ui/main/tray_host.h"
#include "ui/main/tray_icon.h"
#include "ui/updates/update_commands.h"

#include <QApplication>
#include <QHeaderView>
#include <QMenu>
#include <QSessionManager>
#include <QTextEdit>

// Every lambda reads the current selection, tab or setting when it fires, so one connection serves
// any later account.
void TfrmMain::ConnectCommands()
{
    TMainActions& a = *Commands;
    connect(Form->tvwAccountView, &QTreeWidget::currentItemChanged, this, [this] { NodeSelected(); });
    connect(MessageViews, &TMessageViews::CountsChanged, this, [this] {
        UpdateCountsPanel();
        UpdateCommands();
    });
    connect(MessageViews, &TMessageViews::ListShown, this, [this](bool messages) { ListShown(messages); });
    // The preview follows the new selection first. Then the message actions learn whether the row
    // was chosen while the window is visible, active and not minimised, and the commands' enabling
    // is refreshed last.
    connect(Form->lvwMessageView->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        ShowSelectedPreview();
        MessageCommands->RowSelected(isVisible() && isActiveWindow() && !isMinimized());
        UpdateCommands();
    });
    connect(MessageCommands, &TMessageActions::SelectionDone, this, [this] {
        ShowSelectedPreview();
        UpdateCommands();
    });
    // Once the window is closing, no pop-up opens. The enabling is refreshed just before exec so
    // that the items match the rows selected right now.
    connect(Form->lvwMessageView, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        if (Closing)
            return;
        MessageCommands->UpdateEnabling();
        MessageCommands->Menu()->exec(Form->lvwMessageView->viewport()->mapToGlobal(at));
    });
    // These tool buttons fire the message actions' own QActions, so the same handlers run from the
    // tool bar and from the pop-up.
    connect(a.ToolKill, &QAction::triggered, MessageCommands->Kill, &QAction::trigger);
    connect(a.ToolAddFilter, &QAction::triggered, MessageCommands->AddFilter, &QAction::trigger);
    connect(a.ToolAddFriend, &QAction::triggered, MessageCommands->AddFriend, &QAction::trigger);
    connect(a.ToolApplyFilters, &QAction::triggered, MessageCommands->ApplyFilters, &QAction::trigger);
    connect(Form->lvwMessageView->header(), &QHeaderView::sectionClicked, this,
            [this](int column) { HeaderClicked(column); });
    // The folder number sits in the item's UserRole data. Inbox and killed map to their nodes, and
    // any other number maps to the deleted node, always of the account already selected in the
    // tree.
    connect(Form->lvwAccountFolderView, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        const auto folder = static_cast<std::uint8_t>(item->data(0, Qt::UserRole).toInt());
        Form->tvwAccountView->SelectNode(Form->tvwAccountView->SelectedAccount(),
                                         folder == kInboxFolder    ? kInboxNode
                                         : folder == kKilledFolder ? kKilledNode
                                                                   : kDeletedNode);
    });
    connect(Form->pgctrCheckStatus, &QTabWidget::currentChanged, this, [this] { UpdateCommands(); });
    // Moving either splitter saves the pane ratios at once.
    for (QSplitter* splitter : {Form->spltrAccountsMessagesBottom, Form->spltrMessageViewBottom})
        connect(splitter, &QSplitter::splitterMoved, this, [this] { SavePaneRatios(); });

    // kAllAccounts as the id asks CheckAccount to check every account.
    connect(a.FileCheckAll, &QAction::triggered, this, [this] { CheckAccount(TAccountMap::kAllAccounts); });
    connect(a.RulesFilters, &QAction::triggered, this, &TfrmMain::OpenFilters);
    connect(a.ToolFilters, &QAction::triggered, this, &TfrmMain::OpenFilters);
    connect(a.RulesFriends, &QAction::triggered, this, &TfrmMain::OpenFriends);
    connect(a.ToolFriends, &QAction::triggered, this, &TfrmMain::OpenFriends);
    connect(a.RulesImportFriends, &QAction::triggered, this, &TfrmMain::ImportFriends);
    connect(a.ToolsImportFriends, &QAction::triggered, this, &TfrmMain::ImportFriends);
    connect(a.ToolCheckAll, &QAction::triggered, this, [this] { CheckAccount(TAccountMap::kAllAccounts); });
    // Stop all goes straight to the scheduler and skips the per-account StopAccount path.
    connect(a.FileStopAll, &QAction::triggered, this, [this] { Checks->StopAll(); });
    connect(a.ToolStop, &QAction::triggered, this, [this] { Checks->StopAll(); });
    connect(&a, &TMainActions::CheckAccountChosen, this, [this](std::int32_t id) { CheckAccount(id); });
    connect(a.AccountCheck, &QAction::triggered, this,
            [this] { CheckAccount(Form->tvwAccountView->SelectedAccount()); });
    connect(a.ToolCheckMail, &QAction::triggered, this,
            [this] { CheckAccount(Form->tvwAccountView->SelectedAccount()); });
    connect(a.AccountStop, &QAction::triggered, this, [this] { StopAccount(Form->tvwAccountView->SelectedAccount()); });
    connect(a.AccountForceStop, &QAction::triggered, this,
            [this] { ForceStopAccount(Form->tvwAccountView->SelectedAccount()); });
    connect(a.AccountClearServerInbox, &QAction::triggered, this,
            [this] { ClearServerInbox(Form->tvwAccountView->SelectedAccount()); });
    connect(a.AccountClearDeleted, &QAction::triggered, this, [this] { ClearFolder(kDeletedFolder); });
    connect(a.AccountClearKilled, &QAction::triggered, this, [this] { ClearFolder(kKilledFolder); });
    // The account, program and settings commands are connected in their own files, but from here.
    ConnectAccountCommands();
    ConnectProgramCommands();
    ConnectSettingsCommands();
    // The tab commands act on the account of the current check-status tab, not on the tree's
    // selection.
    connect(a.TabCheck, &QAction::triggered, this, [this] { CheckAccount(Form->pgctrCheckStatus->CurrentAccount()); });
    connect(a.TabStop, &QAction::triggered, this, [this] { StopAccount(Form->pgctrCheckStatus->CurrentAccount()); });
    connect(a.TabForceStop, &QAction::triggered, this,
            [this] { ForceStopAccount(Form->pgctrCheckStatus->CurrentAccount()); });
    connect(a.TabCopy, &QAction::triggered, this, [this] {
        if (QTextEdit* editor = Form->pgctrCheckStatus->Editor(Form->pgctrCheckStatus->CurrentAccount()))
            editor->copy();
    });
    connect(a.TabSelectAll, &QAction::triggered, this, [this] {
        if (QTextEdit* editor = Form->pgctrCheckStatus->Editor(Form->pgctrCheckStatus->CurrentAccount()))
            editor->selectAll();
    });
    // The log's own shortcuts, so that Ctrl+A there does not reach other views.
    for (QAction* action : {a.TabCopy, a.TabSelectAll}) {
        // Added to the tab widget with this context, the shortcuts fire only while the focus is
        // inside it.
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        Form->pgctrCheckStatus->addAction(action);
    }
    // Close only hides the window. Exit, SIGTERM and SIGINT through TExitSignals, and the end of
    // the desktop session all go through ExitProgram.
    connect(a.FileClose, &QAction::triggered, this, [this] { HideToTray(); });
    connect(a.FileExit, &QAction::triggered, this, [this] { ExitProgram(); });
    connect(new TExitSignals(this), &TExitSignals::Requested, this, [this] { ExitProgram(); });
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager&) { ExitProgram(); });
    // When the application quits some other way, the exit sequence still runs, but only if the
    // window is not already closing, so it does not run a second time.
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] {
        if (!Closing)
            RunExitSequence();
    });

    // A right-click on an item makes it current first, so the pop-up's commands, enabled by
    // UpdateCommands, refer to that account. A click on empty space keeps the current item.
    connect(Form->tvwAccountView, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        if (QTreeWidgetItem* item = Form->tvwAccountView->itemAt(at))
            Form->tvwAccountView->setCurrentItem(item);
        UpdateCommands();
        Commands->AccountPopup->exec(Form->tvwAccountView->viewport()->mapToGlobal(at));
    });
    // This route gets a point local to the tab widget, which is mapped to global. MenuRequested
    // below already carries a global point and passes it straight to exec.
    connect(Form->pgctrCheckStatus, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        UpdateCommands();
        Commands->TabPopup->exec(Form->pgctrCheckStatus->mapToGlobal(at));
    });
    connect(Form->pgctrCheckStatus, &TCheckStatusTabs::MenuRequested, this, [this](const QPoint& at) {
        UpdateCommands();
        Commands->TabPopup->exec(at);
    });

    // ToggleView gets the settings setter as a member pointer, so one method handles every view
    // toggle.
    connect(a.ViewPreview, &QAction::toggled, this, [this](bool on) { ToggleView(&TSettings::SetShowPreview, on); });
    connect(a.ViewCheckStatus, &QAction::toggled, this,
            [this](bool on) { ToggleView(&TSettings::SetShowCheckStatus, on); });
    connect(a.ViewToolbar, &QAction::toggled, this, [this](bool on) { ToggleView(&TSettings::SetShowToolbar, on); });
    connect(a.ViewToolbarCaptions, &QAction::toggled, this,
            [this](bool on) { ToggleView(&TSettings::SetShowToolbarCaptions, on); });
    connect(a.ViewStatusBar, &QAction::toggled, this,
            [this](bool on) { ToggleView(&TSettings::SetShowStatusBar, on); });
    connect(a.ViewPreviewCaption, &QAction::toggled, this,
            [this](bool on) { ToggleView(&TSettings::SetShowPreviewPaneCaption, on); });
    // The pane's current state is passed along so that the preview is shown again only when what
    // it shows no longer matches the new setting.
    connect(a.ViewPreviewDetails, &QAction::toggled, this, [this](bool on) {
        PreviewSettingChanged(&TSettings::SetShowPreviewMessageDetails, on, Form->pnlMessagePreview->DetailsState());
    });
    connect(a.ViewPreviewFormatted, &QAction::toggled, this, [this](bool on) {
        PreviewSettingChanged(&TSettings::SetHTMLShowAsFormattedMessageText, on,
                              Form->pnlMessagePreview->FormattedState());
    });
    connect(Form->pnlMessagePreview, &TPreviewPane::ShowRequested, this,
            [this](bool details, bool formatted) { ShowPreviewAs(details, formatted); });
    connect(Form->pnlMessagePreview, &TPreviewPane::NextPartRequested, this, [this] { ShowNextTextPart(); });
    // Each time the View menu opens, its checks are brought in line with the settings.
    connect(a.ViewMenu, &QMenu::aboutToShow, this, [this] { ApplyViewSettings(); });
    // A column item sorts in the direction last used for that column, as kept in Descending.
    // Ascending and Descending re-sort the model's current column.
    for (int i = 0; i < 9; ++i)
        connect(a.SortColumn[i], &QAction::triggered, this, [this, i] { SortBy(i, Descending[i]); });
    connect(a.SortAscending, &QAction::triggered, this, [this] { SortBy(Model->SortColumn(), false); });
    connect(a.SortDescending, &QAction::triggered, this, [this] { SortBy(Model->SortColumn(), true); });
    for (int i = 0; i < 3; ++i)
        connect(a.SenderMode[i], &QAction::triggered, this, [this, i] { SetSenderMode(i); });
    connect(a.ViewRefresh, &QAction::triggered, this, [this] { MessageViews->FillMessageList(); });

    // Due carries the ids of the accounts whose scheduled time has come.
    connect(ScheduleTimer, &TScheduleTimer::Due, this,
            [this](const std::vector<std::int32_t>& ids) { CheckScheduled(ids); });
    connect(a.ToolsMenu, &QMenu::aboutToShow, this, [this] { ApplyToolsToggles(); });
    // The Tools and tray suspend toggles share SetSuspended.
    connect(a.ToolsSuspend, &QAction::toggled, this, [this](bool on) { SetSuspended(on); });
    connect(a.TraySuspend, &QAction::toggled, this, [this](bool on) { SetSuspended(on); });
    connect(a.TrayMenu, &QMenu::aboutToShow, this, [this] { UpdateTrayMenu(); });
    connect(a.TrayCheckAll, &QAction::triggered, this, [this] { CheckAccount(TAccountMap::kAllAccounts); });
    connect(a.TrayStopAll, &QAction::triggered, this, [this] { Checks->StopAll(); });
    connect(a.TrayHelp, &QAction::triggered, this, [] { ShowHelpContents(); });
    connect(a.TrayOpen, &QAction::triggered, this, [this] { RestoreFromTray(); });
    connect(a.TrayClose, &QAction::triggered, this, [this] { HideToTray(); });
    connect(a.TrayExit, &QAction::triggered, this, [this] { ExitProgram(); });
    // This is a plain callback on the tray host, not a signal connection.
    TrayIcon->Host().Clicked = [this] {
        if (OutOfSight() && !Closing && !OptionsOpen)
            RestoreFromTray();
    };
    // These three toggles only write their setting; nothing else in the window changes.
    connect(a.ToolsMinimizeOnStartup, &QAction::toggled, this,
            [](bool on) { TSettings().SetMinimizeOnStartup(on); });
    connect(a.ToolsPopupOnNewMail, &QAction::toggled, this,
            [](bool on) { TSettings().SetPopupMessageBoxWhenNewMailComes(on); });
    connect(a.ToolsStartWithSystem, &QAction::toggled, this, [](bool on) { TSettings().SetStartWithSystem(on); });

    connect(a.FilePassword, &QAction::triggered, this, [this] { TfrmPassword(this).exec(); });
    connect(a.HelpSoftwareUpdate, &QAction::triggered, this, [this] { RunUpdateCommand(false); });
    // The Help item and the tool bar button both run the filter update, busy for the whole flow.
    for (QAction* action : {a.HelpFilterUpdate, a.ToolUpdateFilters})
        connect(action, &QAction::triggered, this, [this] { RunUpdateCommand(true); });
    connect(a.HelpAbout, &QAction::triggered, this, [this] { TfrmAbout(this).exec(); });
    connect(a.HelpContents, &QAction::triggered, this, [] { ShowHelpContents(); });
    connect(a.ToolHelp, &QAction::triggered, this, [] { ShowHelpContents(); });
    connect(a.HelpQuickStart, &QAction::triggered, this, [] { ShowHelpTopic(1000); });
    connect(a.HelpFaq, &QAction::triggered, this, [] { ShowHelpTopic(27); });
    // The addresses are read once, here. An item whose address is empty is disabled. Each lambda
    // keeps its own copy of the address, converted from the code page to UTF-8 only when it is
    // opened, so a later change to the setting does not reach these items.
    const TSettings settings;
    for (const auto& [action, address] : {std::pair{a.HelpHomePage, settings.HomePageURL()},
                                          std::pair{a.HelpMakerHomePage, settings.MakerHomePageURL()},
                                          std::pair{a.HelpFaqPage, settings.FaqPageURL()}}) {
        action->setEnabled(!address.empty());
        connect(action, &QAction::triggered, this, [address] { ShellOpen(CodePageToUtf8(address)); });
    }
}
