#pragma once
#include "checking/check_host.h"
#include "ui/main/command_rules.h"

#include <QMainWindow>
#include <QPointer>

#include <array>
#include <memory>
#include <set>
#include <vector>

class QLabel;
class TCheckAccounts;
class TLearnedFilterPanel;
class TSettings;
class TMainActions;
class TMessageActions;
class TMessageServerActions;
class TMessageListModel;
class TMessageViews;
class TScheduleTimer;
class TTrayIcon;
class TfrmNewMailPrompt;
class TUpdateCommands;
struct TUpdateCheckResults;
namespace Ui {
class TfrmMain;
}

// The program's main window: the account tree, the folder and message lists, the
// preview, the check-status logs and the status bar, and the commands that check,
// stop and clear. It is the check host: every move a check thread makes arrives here
// on the main thread, also while a message box or a dialog runs its own event loop.
class TfrmMain : public QMainWindow, public TCheckHost {
    Q_OBJECT
public:
    TfrmMain();
    ~TfrmMain() override;

    // Stops the checks, shows the text and closes the window (a file that cannot be
    // opened).
    void EndWithFatalError(const QString& text);
    // Whether a check is running or queued.
    bool CheckRunning() const;
    // Closes the window for good: the exit sequence runs and Exited follows. Also on
    // SIGTERM, SIGINT and the end of the desktop session.
    void ExitProgram();

    TCheckAccounts& Scheduler() { return *Checks; }
    TMessageViews& Views() { return *MessageViews; }
    TMessageListModel& MessageModel() { return *Model; }
    TMainActions& Actions() { return *Commands; }
    TMessageActions& MessageActions() { return *MessageCommands; }
    TMessageServerActions& ServerActions() { return *ServerCommands; }

    // The window catches up with the accounts file for these accounts, whatever befell
    // them: one that became active (added or activated) gets its branch, check-status
    // tab, check slot and schedule; one that stays active is renamed and rescheduled;
    // one no longer active (deleted or deactivated) loses them all. Then the check
    // menus, the commands, the timer, the next-check panel and the tray follow.
    void AccountsChanged(const std::vector<std::int32_t>& ids);
    TScheduleTimer& Timer() { return *ScheduleTimer; }
    TTrayIcon& Tray() { return *TrayIcon; }
    // Hides the window to the tray; without a tray it is minimised to the task bar.
    void HideToTray();
    // Shows the window hidden in the tray again.
    void RestoreFromTray();

    // The check host.
    void ShowStatus(std::int32_t accountId, const std::string& text, bool error) override;
    void WriteLog(const std::string& text, bool error) override;
    void AccountStarted(std::int32_t accountId) override;
    void StoreNewMessages(TInboxFile& inbox, std::span<TMessageRecord> messages) override;
    void MarkKilled(TInboxFile& inbox, std::int64_t position) override;
    void RemoveMessage(TInboxFile& inbox, std::int64_t position) override;
    void AddFlags(TInboxFile& inbox, std::int64_t position, std::uint16_t flags) override;
    bool NewMailPromptAllowed() const override { return PromptAllowed; }
    bool NewMailPromptOpen() const override;
    bool HiddenInTray() const override { return Hidden; }
    void AddNewMailPromptLine(const std::string& text) override;
    void AllowNewMailPrompt() override { PromptAllowed = true; }
    void NewMailPromptBatchEnded() override;
    TfrmNewMailPrompt* NewMailPrompt() const;
    void CheckEnded(std::int32_t, const TCheckAccountResults&) override {}
    void CheckingUnderWay(bool) override;
    void ShowBatchStarted(const std::string& text) override;
    void ShowBatchSummary(const std::string& text) override;
    void ShowTrayBusy() override;
    void ShowTrayIdle() override;
    void ReportNewMailInTray(const TCheckAccountResults& results) override;
    void UpdateToolbar() override;
    int MaxCheckingThreadCount() const override { return MaxThreads; }

Q_SIGNALS:
    // The exit sequence has run; the program can end.
    void Exited();

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void BuildAccounts();
    void ConnectCommands();
    void RestoreLayout();
    void SaveLayout();
    void SavePaneRatios();
    void ApplyPaneHeights();
    void ApplyViewSettings();
    void ApplyFontSize();
    void ToggleView(void (TSettings::*save)(const bool&), bool on);
    void ApplyToolsToggles();
    void UpdateNextCheckPanel();
    // The minute tick on iff a schedule exists, the next-check panel and the tray.
    void ReevaluateTimer();
    void CheckAtStartup();
    void CheckScheduled(const std::vector<std::int32_t>& ids);
    void RunExitSequence();
    void DisableCommands();
    void StartUpdateCheck();
    void UpdateCheckEnded(bool success, const TUpdateCheckResults& results);
    // Busy: checks wait, the schedule is held, Exit and the close box are off.
    void SetUpdateBusy(bool on);
    // Help's update commands (and the tool bar's 更新规则), busy for the whole flow.
    void RunUpdateCommand(bool filters);
    void SetSuspended(bool on);
    void UpdateTrayMenu();
    bool Scheduled() const;
    bool OutOfSight() const;

    void NodeSelected();
    // Account ▸ run and browse for the selected account's node.
    void ShowAccountPrograms(std::int32_t accountId);
    void OpenAccountProgram(bool mailProgram);
    void ListShown(bool messages);
    void ShowSelectedPreview();
    void ShowPreviewAs(bool details, bool formatted);
    void ShowNextTextPart();
    // A preview setting changed: show again when what is shown no longer matches it.
    void PreviewSettingChanged(void (TSettings::*save)(const bool&), bool on, int shownState);
    void UpdateCountsPanel();
    void UpdateCommands();
    TCommandContext ContextOf(std::int32_t accountId, TNodeKind kind) const;

    void CheckAccount(std::int32_t id);
    void StopAccount(std::int32_t id);
    void ForceStopAccount(std::int32_t id);
    void ClearServerInbox(std::int32_t id);
    void ClearFolder(std::uint8_t folder);
    void SortBy(int column, bool descending);
    void HeaderClicked(int column);
    void SetSenderMode(int mode);
    // The account dialogs (main_window_accounts.cpp).
    void ConnectAccountCommands();
    void AddAccount();
    void ShowAccountProperties(std::int32_t id);
    void DeleteAccount(std::int32_t id);
    void ShowAccountManager();
    void AccountListChanged();
    // Mail programs and web pages (main_window_programs.cpp).
    void ConnectProgramCommands();
    void RebuildRunBrowseMenus();
    void RunDefaultMailProgram();
    // A question of this window (caption string 1108, Yes and No); true for Yes. One
    // that deletes something for good has No as its default.
    bool Ask(const QString& text, bool forGood = false);
    // The rule managers and the friend import, only while no check runs.
    void OpenFilters();
    void OpenFriends();
    void ImportFriends();
    // The options dialog and what its settings change here (main_window_settings.cpp).
    void ConnectSettingsCommands();
    void OpenOptions();
    void ApplySettings(bool inboxRecentChanged, bool killedRecentChanged);

    std::unique_ptr<Ui::TfrmMain> Form;
    TMessageListModel* Model;
    TMessageViews* MessageViews;
    TMainActions* Commands;
    TMessageActions* MessageCommands;
    TMessageServerActions* ServerCommands;
    std::unique_ptr<TCheckAccounts> Checks;
    TScheduleTimer* ScheduleTimer;
    TTrayIcon* TrayIcon;
    QLabel* CountsPanel;
    QLabel* NextCheckPanel;
    QLabel* OperationPanel;
    TLearnedFilterPanel* LearnedPanel;
    int MaxThreads = 10;
    // Sort direction per column, as last used.
    std::array<bool, 9> Descending{};
    std::set<std::int32_t> ForceStopping;
    bool Initialising = true;
    bool MessageBoxShowing = false;
    bool Closing = false;
    bool Hidden = false;
    // A click on the tray leaves the window hidden while the options dialog is open.
    bool OptionsOpen = false;
    // The new-mail prompt, open or not; once closed it stays closed for the batch.
    QPointer<TfrmNewMailPrompt> Prompt;
    bool PromptAllowed = false;
    std::unique_ptr<TUpdateCommands> Updates;
    // An update check runs (at start or from Help).
    bool UpdateBusy = false;
};
