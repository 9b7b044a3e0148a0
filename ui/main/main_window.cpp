/*
 * The main window: it builds the message list, account tree, status bar panels and command sets,
 * then joins them to the account checks, the schedule timer, the tray icon and the update
 * commands. It stores and restores its layout, pane ratios and view toggles through TSettings. It
 * also hosts the checks, passing their status lines, new messages, kills and flag changes on to
 * the check-status tabs and TMessageViews. Initialising keeps selection handling and ratio saving
 * off until the constructor ends. Closing, set first by RunExitSequence, makes later commands,
 * updates and close requests return early.
 */
#include "ui/main/main_window.h"
#include "ui_main_window.h"

#include "app/settings.h"
#include "app/string_table.h"
#include "checking/check_accounts.h"
#include "filtering/filters_file.h"
#include "storage/accounts_file.h"
#include "ui/common/busy_cursor.h"
#include "ui/common/help.h"
#include "ui/common/learn_worker.h"
#include "ui/common/pictures.h"
#include "ui/common/qt_text.h"
#include "ui/common/window_helpers.h"
#include "ui/import/import_friends_wizard.h"
#include "ui/main/exit_file_work.h"
#include "ui/main/learned_filter_panel.h"
#include "ui/main/main_actions.h"
#include "ui/main/message_actions.h"
#include "ui/main/message_list_model.h"
#include "ui/main/message_views.h"
#include "ui/main/new_mail_prompt.h"
#include "ui/main/preview_pane.h"
#include "ui/main/schedule_timer.h"
#include "ui/main/tray_host.h"
#include "ui/main/tray_icon.h"
#include "ui/main/window_placement.h"
#include "ui/messages/message_server_actions.h"
#include "ui/rules/filters_window.h"
#include "ui/rules/friends_window.h"
#include "ui/updates/update_commands.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>

namespace {

// Message list columns: four picture columns of 18, then sender, subject, size, date,
// reason.
constexpr int kDefaultWidths[kMessageColumnCount] = {18, 18, 18, 18, 100, 180, 65, 120, 420};

// Uses the available geometry of the window's screen. With no screen it falls back to a fixed
// 1024×768 area at the origin, so placement and stored-state math always have a rectangle.
QRect WorkArea(const QWidget* window)
{
    const QScreen* screen = window->screen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

} // namespace

// The order matters. Commands, Model and MessageViews must exist before RestoreLayout,
// ApplyViewSettings and ConnectCommands read them. Checks must exist before the callbacks that
// call into it can run.
TfrmMain::TfrmMain() : Form(std::make_unique<Ui::TfrmMain>())
{
    Form->setupUi(this);
    setWindowTitle(AppTitle());
    setWindowIcon(Picture("logo"));

    Model = new TMessageListModel(this);
    Form->lvwMessageView->setModel(Model);
    Form->lvwMessageView->setSortingEnabled(false);
    QHeaderView* header = Form->lvwMessageView->header();
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(true);
    header->setStretchLastSection(false);
    header->setMinimumSectionSize(18);
    // Columns below kFriendColumn + 4 keep a fixed width; the user can resize the rest.
    for (int column = 0; column < kFriendColumn + 4; ++column)
        header->setSectionResizeMode(column, QHeaderView::Fixed);
    Form->lvwMessageView->setIconSize(QSize(16, 16));

    QTreeWidget* folders = Form->lvwAccountFolderView;
    folders->header()->setSectionsClickable(false);
    folders->setColumnWidth(0, 185);
    folders->setColumnWidth(1, 98);
    folders->setColumnWidth(2, 98);
    folders->headerItem()->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    folders->headerItem()->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);

    CountsPanel = new QLabel(this);
    NextCheckPanel = new QLabel(this);
    OperationPanel = new QLabel(this);
    CountsPanel->setMinimumWidth(200);
    NextCheckPanel->setMinimumWidth(150);
    OperationPanel->setMinimumWidth(200);
    // Normal (not permanent) widgets give way to a command's hint while it shows.
    Form->stsbrMain->addWidget(CountsPanel);
    Form->stsbrMain->addWidget(NextCheckPanel);
    // A stretch factor of 1 gives OperationPanel the bar's spare width; the other panels keep
    // their minimum widths.
    Form->stsbrMain->addWidget(OperationPanel, 1);
    LearnedPanel = new TLearnedFilterPanel(this);
    Form->stsbrMain->addWidget(LearnedPanel);

    Commands = new TMainActions(*this, *Form->tlbrMain);
    MessageViews = new TMessageViews(*Form->tvwAccountView, *folders, *Form->lvwMessageView, *Model, this);
    MessageViews->SetProgramStartTime(Now());
    Checks = std::make_unique<TCheckAccounts>(*this);
    // The lambda reads Checks when called, so the views always get the start time of the current
    // batch.
    MessageViews->SetBatchStartTime([this] { return Checks->BatchStartTime(); });
    // The all-accounts tab, with an empty name, is added before BuildAccounts adds one tab per
    // active account.
    Form->pgctrCheckStatus->AddAccount(TAccountMap::kAllAccounts, std::string());
    // The Message menu follows the View menu.
    const QList<QAction*> menus = menuBar()->actions();
    // value() yields a null pointer when View is the last menu-bar action, so the Message menu's
    // position comes from whatever follows View at this moment.
    QAction* afterView = menus.value(menus.indexOf(Commands->ViewMenu->menuAction()) + 1);
    MessageCommands = new TMessageActions(*menuBar(), afterView, *Form->lvwMessageView, *Model, *MessageViews,
                                          *Form->tvwAccountView, *Checks, [this] {
                                              // Builds a fresh snapshot each time the message
                                              // commands ask. Read and Flags are filled only when
                                              // the list has a current row; otherwise they keep
                                              // TMessageContext's defaults.
                                              TMessageContext c;
                                              c.Kind = Form->tvwAccountView->SelectedKind();
                                              c.ListedRows = Model->rowCount();
                                              c.SelectedRows = static_cast<int>(
                                                  Form->lvwMessageView->selectionModel()->selectedRows().size());
                                              c.CheckRunning = CheckRunning();
                                              c.Busy = UpdateBusy;
                                              const QModelIndex current = Form->lvwMessageView->currentIndex();
                                              if (current.isValid()) {
                                                  c.SelectedRead = Model->Row(current.row()).Read;
                                                  c.SelectedFlags = Model->Row(current.row()).Flags;
                                              }
                                              return c;
                                          });
    ServerCommands = new TMessageServerActions(*MessageCommands, *Form->lvwMessageView, *Model, *MessageViews, *Checks,
                                               *this, [this](const QString& text) { return Ask(text); });
    ScheduleTimer = new TScheduleTimer(this);
    ScheduleTimer->LoadSettings();
    Updates = std::make_unique<TUpdateCommands>(*this);
    TrayIcon = new TTrayIcon(MakeTrayHost(), Commands->TrayMenu, this);
    TrayIcon->ShowStarting(Scheduled());
    // The window starts hidden only when minimise-on-start is set and a tray icon exists; without
    // a tray it opens normally.
    Hidden = TSettings().MinimizeOnStartup() && TrayIcon->Available();

    {
        TSettings settings;
        MaxThreads = settings.MaxCheckingThreadCount();
        // The thread and open-inbox limits are read once here; these lines do not read them again
        // later.
        MessageViews->Accounts().SetMaxOpen(settings.MaxOpenedInboxFileCount());
    }
    RestoreLayout();
    ApplyViewSettings();
    ConnectCommands();
    BuildAccounts();
    Form->tvwAccountView->SelectNodeIndex(TSettings().ShowFolderOnStartup());
    // If the stored start node leaves SelectedAccount() at -2, the first node is selected instead.
    if (Form->tvwAccountView->SelectedAccount() == -2)
        Form->tvwAccountView->SelectNodeIndex(0);
    Initialising = false;
    // Tree selections made during construction were ignored while Initialising held, so the list,
    // tab and commands are filled here once.
    NodeSelected();
    ScheduleTimer->Reevaluate();
    UpdateNextCheckPanel();
    TrayIcon->ShowIdle(false, Scheduled());
    // When StartUpdateCheck starts a check it sets UpdateBusy. The startup check then waits until
    // UpdateCheckEnded calls CheckAtStartup.
    StartUpdateCheck();
    // Once the event loop runs, so that the window is up before the first check.
    if (!UpdateBusy)
        QTimer::singleShot(0, this, [this] { CheckAtStartup(); });
}

TfrmMain::~TfrmMain()
{
    // Threads may still call in while they stop; the views must outlive them. No tick
    // may start a check meanwhile.
    ScheduleTimer->Stop();
    // Resetting Checks ends the check threads while MessageViews and the other members they call
    // still exist.
    Checks.reset();
    // A mark's learning ends in the home it began in.
    TLearnWorker::Instance().WaitForDone();
}

void TfrmMain::BuildAccounts()
{
    TBusyCursor busy;
    std::vector<std::pair<std::int32_t, std::string>> active;
    // Reads the accounts file once and skips inactive accounts. Each active account goes to the
    // schedule first, then to the views and status tabs in file order, and the same list fills the
    // check submenus.
    for (const TAccountRecord& account : TAccountsFile().ReadAccounts())
        if (account.Active) {
            active.emplace_back(account.Id, account.AccountName);
            ScheduleTimer->Schedule().SetAccount(account);
        }
    for (const auto& [id, name] : active) {
        MessageViews->AddAccount(id, name);
        Form->pgctrCheckStatus->AddAccount(id, name);
    }
    // The all-accounts captions are refreshed after every account is added, so their totals
    // include them all.
    MessageViews->UpdateCaptions(TAccountMap::kAllAccounts);
    Commands->SetCheckAccounts(active);
}

// --- layout ---

void TfrmMain::RestoreLayout()
{
    TSettings settings;
    const QRect work = WorkArea(this);
    // RestoredPlacement fits the stored state and bounds to the current work area before they are
    // applied.
    const TWindowPlacement placement = RestoredPlacement(
        settings.MainFormWindowState(),
        QRect(settings.MainFormLeft(), settings.MainFormTop(), settings.MainFormWidth(), settings.MainFormHeight()),
        work);
    setGeometry(placement.Bounds);
    if (placement.Maximised)
        setWindowState(windowState() | Qt::WindowMaximized);
    // Wide enough for the view captions in a CJK font.
    const int treeWidth = settings.AccountViewWidth() > 0 ? settings.AccountViewWidth() : 190;
    Form->spltrMessagesLeft->setSizes({treeWidth, std::max(placement.Bounds.width() - treeWidth, 100)});
    Form->spltrMessagesLeft->setStretchFactor(1, 1);
    QHeaderView* header = Form->lvwMessageView->header();
    for (int column = 0; column < kMessageColumnCount; ++column) {
        const int stored = settings.MessageViewColWidth(column);
        // Columns up to kMarkColumn are always 18 wide. Other columns use the stored width when it
        // is positive, else kDefaultWidths; for example, a stored 0 for column 5 gives 180.
        header->resizeSection(column, column <= kMarkColumn ? 18 : stored > 0 ? stored : kDefaultWidths[column]);
        // A stored direction of 1 means descending; any other value means ascending.
        Descending[column] = settings.MessageViewColSortDirection(column) == 1;
    }
    const int sortColumn = settings.MessageViewColToSort();
    // The clamp keeps an out-of-range stored column from indexing outside Descending. The header
    // indicator then follows whatever column and direction the model reports.
    Model->SetSort(sortColumn, Descending[std::clamp(sortColumn, 0, 8)]);
    header->setSortIndicator(Model->SortColumn(), Model->SortDescending() ? Qt::DescendingOrder : Qt::AscendingOrder);
    Model->SetSenderMode(settings.ShowEmailAddressItemType());
    ApplyFontSize();
}

void TfrmMain::SaveLayout()
{
    TSettings settings;
    const QRect work = WorkArea(this);
    // Bounds are written only when StoredWindowState returns 0, so a maximised or minimised window
    // keeps the last normal bounds in settings.
    const int state = StoredWindowState(isMaximized(), isMinimized(), size(), work);
    settings.SetMainFormWindowState(state);
    if (state == 0) {
        const QRect bounds = geometry();
        settings.SetMainFormLeft(bounds.x());
        settings.SetMainFormTop(bounds.y());
        settings.SetMainFormWidth(bounds.width());
        settings.SetMainFormHeight(bounds.height());
    }
    settings.SetAccountViewWidth(Form->tvwAccountView->width());
    for (int column = 0; column < kMessageColumnCount; ++column)
        settings.SetMessageViewColWidth(column, Form->lvwMessageView->header()->sectionSize(column));
    SavePaneRatios();
}

void TfrmMain::SavePaneRatios()
{
    // Skipped during construction, when splitter sizes are not yet the user's.
    if (Initialising)
        return;
    TSettings settings;
    const QList<int> bottom = Form->spltrAccountsMessagesBottom->sizes();
    const int client = bottom.value(0) + bottom.value(1);
    // Stores the lower pane as a fraction of the splitter. Example: sizes {300, 100} store 0.25. A
    // hidden pane or an empty splitter leaves the old value in place.
    if (Form->pgctrCheckStatus->isVisible() && client > 0)
        settings.SetCheckStatusPaneHeight(static_cast<double>(bottom.value(1)) / client);
    const QList<int> preview = Form->spltrMessageViewBottom->sizes();
    const int area = preview.value(0) + preview.value(1);
    if (Form->pnlMessagePreview->isVisible() && area > 0)
        settings.SetPreviewPaneHeight(static_cast<double>(preview.value(1)) / area);
}

void TfrmMain::ApplyPaneHeights()
{
    TSettings settings;
    const QList<int> bottom = Form->spltrAccountsMessagesBottom->sizes();
    // The reverse of SavePaneRatios. Example: a client of 400 and a stored 0.25 give {300, 100}.
    // The max with 1 keeps a zero-sized splitter from producing zero sizes everywhere.
    const int client = std::max(bottom.value(0) + bottom.value(1), 1);
    const int status = static_cast<int>(settings.CheckStatusPaneHeight() * client);
    Form->spltrAccountsMessagesBottom->setSizes({client - status, status});
    const QList<int> preview = Form->spltrMessageViewBottom->sizes();
    const int area = std::max(preview.value(0) + preview.value(1), 1);
    const int pane = static_cast<int>(settings.PreviewPaneHeight() * area);
    Form->spltrMessageViewBottom->setSizes({area - pane, pane});
}

void TfrmMain::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    // Reapplies the stored fractions on every resize, so the panes keep their proportions instead
    // of the splitter's own sharing.
    ApplyPaneHeights();
}

void TfrmMain::ApplyViewSettings()
{
    TSettings settings;
    TMainActions& a = *Commands;
    // setChecked would emit toggled and run the toggle handlers, which write settings. The
    // blockers let the actions mirror settings without writing back, and they release at the end
    // of the function.
    const QSignalBlocker blockers[] = {QSignalBlocker(a.ViewPreview), QSignalBlocker(a.ViewCheckStatus),
                                       QSignalBlocker(a.ViewToolbar), QSignalBlocker(a.ViewToolbarCaptions),
                                       QSignalBlocker(a.ViewStatusBar), QSignalBlocker(a.ViewPreviewCaption),
                                       QSignalBlocker(a.ViewPreviewDetails), QSignalBlocker(a.ViewPreviewFormatted)};
    a.ViewPreview->setChecked(settings.ShowPreview());
    a.ViewCheckStatus->setChecked(settings.ShowCheckStatus());
    a.ViewToolbar->setChecked(settings.ShowToolbar());
    a.ViewToolbarCaptions->setChecked(settings.ShowToolbarCaptions());
    a.ViewStatusBar->setChecked(settings.ShowStatusBar());
    a.ViewPreviewCaption->setChecked(settings.ShowPreviewPaneCaption());
    a.ViewPreviewDetails->setChecked(settings.ShowPreviewMessageDetails());
    a.ViewPreviewFormatted->setChecked(settings.HTMLShowAsFormattedMessageText());
    // The actions in each sort and sender group show the model's current choice. The sender mode
    // is clamped to the three actions in SenderMode.
    a.SortColumn[Model->SortColumn()]->setChecked(true);
    (Model->SortDescending() ? a.SortDescending : a.SortAscending)->setChecked(true);
    a.SenderMode[std::clamp(Model->SenderMode(), 0, 2)]->setChecked(true);

    const bool messages = Form->stkLists->currentWidget() == Form->spltrMessageViewBottom;
    // The preview shows only when the message page is on top of the stack, whatever the setting
    // says.
    Form->pnlMessagePreview->setVisible(messages && settings.ShowPreview());
    Form->pnlMessagePreview->ShowTitle(settings.ShowPreviewPaneCaption());
    Form->pgctrCheckStatus->setVisible(settings.ShowCheckStatus());
    Form->tlbrMain->setVisible(settings.ShowToolbar());
    a.ShowToolbarCaptions(settings.ShowToolbarCaptions());
    Form->stsbrMain->setVisible(settings.ShowStatusBar());
}

void TfrmMain::ToggleView(void (TSettings::*save)(const bool&), bool on)
{
    // The ratios are saved while the old panes are still visible, then the setting is written and
    // applied, then the stored fractions are laid out again so a pane that reappears gets its
    // saved height.
    if (!Initialising)
        SavePaneRatios();
    {
        TSettings settings;
        (settings.*save)(on);
    }
    ApplyViewSettings();
    if (!Initialising)
        ApplyPaneHeights();
}

void TfrmMain::ApplyFontSize()
{
    // List and preview: the desktop's font enlarged by 2 points per FontSize step.
    const int base = QApplication::font().pointSize();
    const int step = TSettings().FontSize();
    const int size = base + 2 * step;
    Model->SetFontSize(step == 0 ? 0 : size);
    QFont font = Form->lvwMessageView->font();
    font.setPointSize(size);
    Form->lvwMessageView->setFont(font);
    Form->pnlMessagePreview->SetFontSize(size);
}

void TfrmMain::ApplyToolsToggles()
{
    TSettings settings;
    TMainActions& a = *Commands;
    // Blocked for the same reason as in ApplyViewSettings: checking an action here must not run
    // its handler.
    const QSignalBlocker blockers[] = {QSignalBlocker(a.ToolsStartWithSystem), QSignalBlocker(a.ToolsMinimizeOnStartup),
                                       QSignalBlocker(a.ToolsPopupOnNewMail), QSignalBlocker(a.ToolsSuspend)};
    a.ToolsStartWithSystem->setChecked(settings.StartWithSystem());
    a.ToolsMinimizeOnStartup->setChecked(settings.MinimizeOnStartup());
    a.ToolsPopupOnNewMail->setChecked(settings.PopupMessageBoxWhenNewMailComes());
    a.ToolsSuspend->setChecked(settings.Suspend());
}

// --- lists ---

void TfrmMain::NodeSelected()
{
    // Ignored during construction; the constructor calls it once when that ends. The status tab is
    // switched only when the selected account isn't -2.
    if (Initialising)
        return;
    MessageViews->FillMessageList();
    const std::int32_t id = Form->tvwAccountView->SelectedAccount();
    if (id != -2)
        Form->pgctrCheckStatus->ShowAccount(id);
    ShowAccountPrograms(id);
    UpdateCommands();
}

void TfrmMain::ListShown(bool messages)
{
    // Swaps between the message splitter and the folder list. The preview is hidden on the folder
    // list and cleared when the message list is empty.
    Form->stkLists->setCurrentWidget(messages ? static_cast<QWidget*>(Form->spltrMessageViewBottom)
                                              : static_cast<QWidget*>(Form->lvwAccountFolderView));
    Form->pnlMessagePreview->setVisible(messages && TSettings().ShowPreview());
    if (messages && Model->rowCount() == 0)
        Form->pnlMessagePreview->Clear();
}

void TfrmMain::ShowSelectedPreview()
{
    TSettings settings;
    ShowPreviewAs(settings.ShowPreviewMessageDetails(), settings.HTMLShowAsFormattedMessageText());
}

void TfrmMain::ShowPreviewAs(bool details, bool formatted)
{
    const QModelIndex current = Form->lvwMessageView->currentIndex();
    const QModelIndexList selected = Form->lvwMessageView->selectionModel()->selectedRows();
    // With no current row or no selection, the pane is cleared. When the row's account is not
    // found, the pane keeps whatever it showed before.
    if (!current.isValid() || selected.isEmpty()) {
        Form->pnlMessagePreview->Clear();
        return;
    }
    const TMessageRow& row = Model->Row(current.row());
    TAccountInfo* account = MessageViews->Accounts().Find(row.AccountId);
    if (!account)
        return;
    TMessageRecord message;
    MessageViews->Accounts().InboxFile(*account).ReadSelectedAt(
        message, kReadHeaderText | (details ? kReadAllParts | kReadAttachments : kReadPreferredPart), row.Position);
    Form->pnlMessagePreview->Show(message, Model->SenderMode(), details, formatted);
}

void TfrmMain::ShowNextTextPart()
{
    const QModelIndex current = Form->lvwMessageView->currentIndex();
    TPreviewPane& pane = *Form->pnlMessagePreview;
    if (!current.isValid() || pane.PartCount() < 1)
        return;
    const TMessageRow& row = Model->Row(current.row());
    TAccountInfo* account = MessageViews->Accounts().Find(row.AccountId);
    if (!account)
        return;
    // Cycles through the text parts. Example: with 3 parts, preferred part 2 gives 3, and
    // preferred part 3 wraps to 1.
    const int next = pane.PreferredPart() + 1 <= pane.PartCount() ? pane.PreferredPart() + 1 : 1;
    // Stored with the message, so the choice lasts.
    TInboxFile& inbox = MessageViews->Accounts().InboxFile(*account);
    inbox.SetPreferredTextPartAt(static_cast<std::uint16_t>(next), row.Position);
    inbox.Flush();
    // Reshown with the pane's current detail and format states, where a state of 1 counts as on.
    ShowPreviewAs(pane.DetailsState() == 1, pane.FormattedState() == 1);
}

void TfrmMain::PreviewSettingChanged(void (TSettings::*save)(const bool&), bool on, int shownState)
{
    {
        TSettings settings;
        (settings.*save)(on);
    }
    // The preview is rendered again only when the new value differs from what the pane shows. A
    // shownState other than 0 or 1 never triggers a refresh.
    if ((shownState == 0 && on) || (shownState == 1 && !on))
        ShowSelectedPreview();
}

void TfrmMain::UpdateCountsPanel()
{
    int total = 0, unread = 0;
    // SelectedCounts fills both totals through its reference arguments.
    MessageViews->SelectedCounts(total, unread);
    CountsPanel->setText(MessageText(1052, {QString::number(total), QString::number(unread)}));
}

void TfrmMain::HeaderClicked(int column)
{
    // Clicking the current sort column reverses it. Clicking another column uses the direction
    // that column last had, taken from Descending.
    SortBy(column, column == Model->SortColumn() ? !Model->SortDescending() : Descending[column]);
}

void TfrmMain::SortBy(int column, bool descending)
{
    // An unchanged sort only resets the header indicator, which the click may have moved. The
    // model does not sort again.
    if (column == Model->SortColumn() && descending == Model->SortDescending()) {
        Form->lvwMessageView->header()->setSortIndicator(column, descending ? Qt::DescendingOrder : Qt::AscendingOrder);
        return;
    }
    {
        TBusyCursor busy;
        // The busy cursor covers only the model's sort.
        Model->SetSort(column, descending);
    }
    Descending[column] = descending;
    Form->lvwMessageView->header()->setSortIndicator(column, descending ? Qt::DescendingOrder : Qt::AscendingOrder);
    TSettings settings;
    settings.SetMessageViewColToSort(column);
    settings.SetMessageViewColSortDirection(column, descending ? 1 : 0);
}

void TfrmMain::SetSenderMode(int mode)
{
    if (mode == Model->SenderMode())
        return;
    // Saved first, then the model is switched and the list refilled so every row shows the new
    // sender form.
    TSettings().SetShowEmailAddressItemType(mode);
    Model->SetSenderMode(mode);
    MessageViews->FillMessageList();
}

// --- commands ---

bool TfrmMain::CheckRunning() const
{
    // Checks is null after destruction begins; this check keeps late callers from using it.
    return Checks && Checks->IsBusy();
}

TCommandContext TfrmMain::ContextOf(std::int32_t accountId, TNodeKind kind) const
{
    TCommandContext c;
    c.ActiveAccounts = static_cast<int>(MessageViews->Accounts().Ids().size());
    c.CheckRunning = CheckRunning();
    c.Busy = UpdateBusy;
    // Any negative id counts as the all-accounts node. Busy-account tests and folder checks still
    // use the id as given.
    c.AllAccountsNode = accountId < 0;
    c.Kind = kind;
    c.AccountBeingChecked = accountId >= 0 && Checks->IsAccountBusy(accountId);
    c.HasDeleted = MessageViews->HasMessages(accountId, kDeletedFolder);
    c.HasKilled = MessageViews->HasMessages(accountId, kKilledFolder);
    // An account node has no message selection, so its count is 0 whatever the list holds.
    c.SelectedRows = kind == kAccountNode ? 0 : Form->lvwMessageView->selectionModel()->selectedRows().size();
    return c;
}

void TfrmMain::UpdateCommands()
{
    // Once Closing is set, nothing may re-enable what DisableCommands turned off.
    if (!Checks || Closing)
        return;
    const TCommandContext node = ContextOf(Form->tvwAccountView->SelectedAccount(), Form->tvwAccountView->SelectedKind());
    // The tab's pop-up is enabled as if the tab's account were a tree account node.
    const TCommandContext tab = ContextOf(Form->pgctrCheckStatus->CurrentAccount(), kAccountNode);
    Commands->UpdateEnabling(node, tab);
    MessageCommands->UpdateEnabling();
}

void TfrmMain::UpdateNextCheckPanel()
{
    NextCheckPanel->setText(ScheduleTimer->NextCheckText(!MessageViews->Accounts().Ids().empty()));
}

bool TfrmMain::Scheduled() const
{
    return ScheduleTimer->Schedule().Exists();
}

void TfrmMain::SetSuspended(bool on)
{
    ScheduleTimer->SetSuspended(on);
    // The timer is re-evaluated so the next-check panel and the tray show the new suspended state.
    ReevaluateTimer();
}

void TfrmMain::HideToTray()
{
    // Without a tray icon the window is minimised instead, and Hidden stays false.
    if (!TrayIcon->Available()) {
        showMinimized();
        return;
    }
    Hidden = true;
    hide();
}

void TfrmMain::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    // The minimise button hides in the tray like 关闭 does: no task-bar button stays.
    // Hiding inside the state change confuses some window managers, so it follows it.
    if (event->type() == QEvent::WindowStateChange && isMinimized() && !Hidden && !Closing &&
        TrayIcon->Available())
        QTimer::singleShot(0, this, [this] {
            // The state is checked again because a restore or exit may happen before the deferred
            // call runs.
            if (isMinimized() && !Hidden && !Closing)
                HideToTray();
        });
}

bool TfrmMain::OutOfSight() const
{
    return Hidden || isMinimized();
}

void TfrmMain::RestoreFromTray()
{
    Hidden = false;
    // Any open new-mail prompt is closed when the window comes back.
    if (Prompt)
        Prompt->close();
    TrayIcon->ShowIdle(CheckRunning(), Scheduled());
    // The minimised bit is cleared before show, raise and activate so the window returns in its
    // normal or maximised state.
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

void TfrmMain::UpdateTrayMenu()
{
    if (Closing)
        return;
    TTrayContext context;
    context.Commands = ContextOf(TAccountMap::kAllAccounts, kAccountNode);
    // While a modal dialog is open the tray menu is marked not ready, and the window does not
    // count as active.
    context.Ready = QApplication::activeModalWidget() == nullptr;
    context.Hidden = OutOfSight();
    context.WindowActive = isActiveWindow() && QApplication::activeModalWidget() == nullptr;
    context.ExitEnabled = Commands->FileExit->isEnabled();
    Commands->UpdateTrayEnabling(context, TSettings().Suspend());
}

void TfrmMain::StartUpdateCheck()
{
    TSettings settings;
    // Without an update server there is nothing to ask.
    if ((!settings.AutoCheckForSoftUpdates() && !settings.AutoCheckForFilterUpdates()) ||
        settings.UpdateServerURL().empty())
        return;
    SetUpdateBusy(true);
    // The QPointer makes the callback do nothing if the window is gone by the time the check
    // reports.
    QPointer<TfrmMain> window(this);
    auto* check = new TCheckForUpdates([window](bool success, const TUpdateCheckResults& results) {
        if (window)
            window->UpdateCheckEnded(success, results);
    });
    check->start();
}

void TfrmMain::UpdateCheckEnded(bool success, const TUpdateCheckResults& results)
{
    // While exiting, UpdateBusy is left set and nothing more starts.
    if (Closing)
        return;
    if (success) {
        TSettings settings;
        // Filter updates run before software updates, and each runs only if its automatic setting
        // is on.
        if (settings.AutoCheckForFilterUpdates() &&
            (results.FiltersAvailable || results.NewModule || results.ProgramTooOld))
            Updates->FilterUpdate(&results);
        if (settings.AutoCheckForSoftUpdates() && results.NewSoftware)
            Updates->SoftwareUpdate(&results);
    }
    SetUpdateBusy(false);
    // Runs the startup check that the constructor skipped while this update check was running.
    CheckAtStartup();
}

void TfrmMain::SetUpdateBusy(bool on)
{
    UpdateBusy = on;
    // The schedule timer is held while an update runs, so no scheduled check starts during it.
    ScheduleTimer->Hold(on);
    UpdateCommands();
}

void TfrmMain::RunUpdateCommand(bool filters)
{
    // The rule update reloads the Filters module that a check thread holds.
    if (UpdateBusy || Closing || (filters && CheckRunning()))
        return;
    SetUpdateBusy(true);
    if (filters)
        Updates->FilterUpdate(nullptr, [this] { return !CheckRunning() && !Closing; });
    else
        Updates->SoftwareUpdate();
    // If closing began during the update, UpdateBusy stays set so nothing else starts.
    if (!Closing)
        SetUpdateBusy(false);
}

void TfrmMain::CheckAtStartup()
{
    if (Closing)
        return;
    std::vector<TCheckAccountParas> requests;
    for (std::int32_t id : ScheduleTimer->Schedule().StartupAccounts(TSettings().CheckAllOnStartup()))
        requests.emplace_back(id, true, false);
    // An empty request list starts no batch.
    if (!requests.empty())
        Checks->Check(requests);
}

void TfrmMain::CheckScheduled(const std::vector<std::int32_t>& ids)
{
    std::vector<TCheckAccountParas> requests;
    for (std::int32_t id : ids)
        requests.emplace_back(id, true, false);
    Checks->Check(requests);
    // The panel is refreshed after the batch starts so it shows the following due time.
    UpdateNextCheckPanel();
}

void TfrmMain::ReevaluateTimer()
{
    ScheduleTimer->Reevaluate();
    UpdateNextCheckPanel();
    if (!Closing)
        TrayIcon->ShowIdle(CheckRunning(), Scheduled());
}

void TfrmMain::CheckAccount(std::int32_t id)
{
    // Whatever way a command comes (a shortcut, a menu opened before), no check starts
    // while an update runs or the program ends.
    if (UpdateBusy || Closing)
        return;
    // Negative ids other than kAllAccounts are ignored.
    if (id == TAccountMap::kAllAccounts)
        Checks->CheckAll();
    else if (id >= 0)
        Checks->Check({TCheckAccountParas(id, true, false)});
}

void TfrmMain::StopAccount(std::int32_t id)
{
    // Unlike CheckAccount, stopping stays possible while an update runs.
    if (id == TAccountMap::kAllAccounts)
        Checks->StopAll();
    else if (id >= 0)
        Checks->Stop({id});
}

void TfrmMain::ForceStopAccount(std::int32_t id)
{
    // Refused for negative ids and for an account already being force-stopped.
    if (id < 0 || ForceStopping.count(id))
        return;
    if (!Ask(MessageText(1391)))
        return;
    // The scheduler waits here letting the event loop run; a second force stop of the
    // same account meanwhile does nothing.
    ForceStopping.insert(id);
    Checks->ForceStop(id);
    ForceStopping.erase(id);
    UpdateCommands();
}

void TfrmMain::ClearServerInbox(std::int32_t id)
{
    if (id < 0 || !Ask(MessageText(1115), true))
        return;
    // Clearing the server inbox runs as a check whose third argument is true, after a
    // delete-for-good question.
    Checks->Check({TCheckAccountParas(id, true, true)});
}

void TfrmMain::ClearFolder(std::uint8_t folder)
{
    const std::int32_t id = Form->tvwAccountView->SelectedAccount();
    // Refused when the tree selection gives -2 or the user declines. Deleted-folder messages use
    // text 1113; others use 1114.
    if (id == -2 || !Ask(MessageText(folder == kDeletedFolder ? 1113 : 1114), true))
        return;
    MessageViews->ClearFolder(id, folder);
}

bool TfrmMain::Ask(const QString& text, bool forGood)
{
    // MessageBoxShowing is set while either dialog is up. forGood uses the delete-for-good
    // question instead of a plain Yes/No box.
    MessageBoxShowing = true;
    const bool yes = forGood ? AskDeleteForGood(this, text)
                             : QMessageBox::question(this, MessageText(1108), text,
                                                     QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    MessageBoxShowing = false;
    return yes;
}

// --- the check host ---

void TfrmMain::ShowStatus(std::int32_t accountId, const std::string& text, bool error)
{
    // Each line goes to the tab of its own account.
    Form->pgctrCheckStatus->AddLine(accountId, text, error);
}

void TfrmMain::WriteLog(const std::string& text, bool error)
{
    // Log lines always go to the all-accounts tab.
    Form->pgctrCheckStatus->AddLine(TAccountMap::kAllAccounts, text, error);
}

void TfrmMain::AccountStarted(std::int32_t accountId)
{
    // An account's tab is emptied each time its check starts.
    Form->pgctrCheckStatus->Clear(accountId);
}

void TfrmMain::StoreNewMessages(TInboxFile& inbox, std::span<TMessageRecord> messages)
{
    MessageViews->NewMessagesArrived(inbox, messages);
}

void TfrmMain::MarkKilled(TInboxFile& inbox, std::int64_t position)
{
    MessageViews->MessageKilled(inbox, position);
}

void TfrmMain::RemoveMessage(TInboxFile& inbox, std::int64_t position)
{
    MessageViews->MessageRemoved(inbox, position);
}

void TfrmMain::AddFlags(TInboxFile& inbox, std::int64_t position, std::uint16_t flags)
{
    MessageViews->MessageFlagsAdded(inbox, position, flags);
}

// The running state is not used; commands are always recomputed from the current state.
void TfrmMain::CheckingUnderWay(bool)
{
    UpdateCommands();
}

void TfrmMain::ShowBatchStarted(const std::string& text)
{
    // A new batch empties the all-accounts tab and shows its text in the operation panel.
    Form->pgctrCheckStatus->Clear(TAccountMap::kAllAccounts);
    OperationPanel->setText(ToQString(text));
}

void TfrmMain::ShowBatchSummary(const std::string& text)
{
    OperationPanel->setText(ToQString(text));
    UpdateCommands();
}

bool TfrmMain::NewMailPromptOpen() const
{
    return Prompt != nullptr;
}

TfrmNewMailPrompt* TfrmMain::NewMailPrompt() const
{
    return Prompt;
}

void TfrmMain::AddNewMailPromptLine(const std::string& text)
{
    // The prompt is created on the first line and reused for later lines. It has no parent window.
    if (!Prompt) {
        // The application's window, not the hidden main window's child.
        Prompt = new TfrmNewMailPrompt;
        connect(Prompt, &TfrmNewMailPrompt::OpenRequested, this, [this] { RestoreFromTray(); });
        // Once the prompt is destroyed, PromptAllowed is cleared.
        connect(Prompt, &QObject::destroyed, this, [this] { PromptAllowed = false; });
        Prompt->show();
        Prompt->raise();
        Prompt->activateWindow();
    }
    Prompt->AddLine(ToQString(text));
}

void TfrmMain::NewMailPromptBatchEnded()
{
    if (Prompt)
        Prompt->BatchEnded();
}

void TfrmMain::ShowTrayBusy()
{
    TrayIcon->ShowIdle(true, Scheduled());
}

void TfrmMain::ShowTrayIdle()
{
    TrayIcon->ShowIdle(false, Scheduled());
}

void TfrmMain::ReportNewMailInTray(const TCheckAccountResults& results)
{
    TrayIcon->ReportNewMail(results, Scheduled());
}

void TfrmMain::UpdateToolbar()
{
    UpdateCommands();
}

// --- ending ---

void TfrmMain::EndWithFatalError(const QString& text)
{
    if (Closing)
        return;
    // Checks are stopped before the dialog, which runs its own event loop.
    Checks->StopAllNow();
    MessageBoxShowing = true;
    QMessageBox::critical(this, AppTitle(), text);
    MessageBoxShowing = false;
    // Queued so the exit runs after the current call stack unwinds, not inside the caller that hit
    // the error.
    QMetaObject::invokeMethod(this, [this] { ExitProgram(); }, Qt::QueuedConnection);
}

void TfrmMain::ExitProgram()
{
    if (Closing)
        return;
    RunExitSequence();
    // close() reaches closeEvent with Closing set, so it is accepted without a second exit
    // sequence.
    close();
}

void TfrmMain::closeEvent(QCloseEvent* event)
{
    // The close box hides to the tray; without a tray it ends the program, but not
    // while the update check at start runs.
    if (!Closing) {
        // With a tray icon the window hides and stays running. Without one it still stays open
        // while UpdateBusy is set, and the close is ignored.
        if (TrayIcon->Available() || UpdateBusy) {
            if (TrayIcon->Available())
                HideToTray();
            event->ignore();
            return;
        }
        RunExitSequence();
    }
    event->accept();
}

void TfrmMain::RunExitSequence()
{
    // Closing is set first so every guarded handler called during the waits below returns early.
    Closing = true;
    DisableCommands();
    ScheduleTimer->Stop();
    // The layout is saved while the window still has its final geometry.
    SaveLayout();
    TrayIcon->ShowExiting(Scheduled());
    delete Prompt;
    {
        // The wait lets the event loop run: the threads' calls into the window go on.
        TBusyCursor busy;
        // Stops every check and waits for it before the views, model and inbox counts are torn
        // down.
        Checks->StopAllAndWait();
    }
    // The rows are emptied before counts are written and files are tidied.
    Model->SetRows({});
    MessageViews->Accounts().WriteCounts();
    TidyFilesOnExit(MessageViews->Accounts());
    Q_EMIT Exited();
}

void TfrmMain::DisableCommands()
{
    // The wait for the checks lets the event loop run; no menu, button, shortcut or tray
    // item may start anything then. UpdateCommands and the menus' own updates keep off.
    setEnabled(false);
    Commands->TrayMenu->setEnabled(false);
    // Every QAction child, including those in pop-ups and the tray menu, is turned off.
    for (QAction* action : findChildren<QAction*>())
        action->setEnabled(false);
}

void TfrmMain::OpenFilters()
{
    // The filter, friend and import windows open only while no check runs.
    if (CheckRunning())
        return;
    TfrmFilters manager(this);
    manager.exec();
    if (manager.SettingsChanged())
        ApplySettings(manager.InboxRecentChanged(), manager.KilledRecentChanged());
}

void TfrmMain::OpenFriends()
{
    if (CheckRunning())
        return;
    TfrmFriends manager(this);
    manager.exec();
}

void TfrmMain::ImportFriends()
{
    if (CheckRunning())
        return;
    TfrmImportFriendsWizard wizard(this);
    wizard.exec();
    // The filters file is rewritten only when the wizard added at least one friend.
    if (wizard.Added() > 0) {
        TBusyCursor busy;
        TFiltersFile().OrderedRewrite(true);
    }
}
