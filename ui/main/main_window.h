#pragma once
#include "checking/check_host.h"
#include "ui/main/command_rules.h"

#include <QMainWindow>

#include <array>
#include <memory>
#include <set>
#include <vector>

class QLabel;
class TCheckAccounts;
class TSettings;
class TMainActions;
class TMessageActions;
class TMessageListModel;
class TMessageViews;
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

    TCheckAccounts& Scheduler() { return *Checks; }
    TMessageViews& Views() { return *MessageViews; }
    TMessageListModel& MessageModel() { return *Model; }
    TMainActions& Actions() { return *Commands; }
    TMessageActions& MessageActions() { return *MessageCommands; }

    // The window catches up with accounts that became active (added or activated),
    // stopped being active (deleted or deactivated), or changed and stay active.
    void AccountsAdded(const std::vector<std::int32_t>& ids);
    void AccountsChanged(const std::vector<std::int32_t>& ids);
    void AccountsRemoved(const std::vector<std::int32_t>& ids);

    // The check host.
    void ShowStatus(std::int32_t accountId, const std::string& text, bool error) override;
    void WriteLog(const std::string& text, bool error) override;
    void AccountStarted(std::int32_t accountId) override;
    void StoreNewMessage(TInboxFile& inbox, TMessageRecord& message) override;
    void MarkKilled(TInboxFile& inbox, std::int64_t position) override;
    void RemoveMessage(TInboxFile& inbox, std::int64_t position) override;
    void AddFlags(TInboxFile& inbox, std::int64_t position, std::uint16_t flags) override;
    bool NewMailPromptAllowed() const override { return false; }
    bool NewMailPromptOpen() const override { return false; }
    bool HiddenInTray() const override { return false; }
    void AddNewMailPromptLine(const std::string&) override {}
    void CheckEnded(std::int32_t, const TCheckAccountResults&) override {}
    void CheckingUnderWay(bool) override;
    void ShowBatchStarted(const std::string& text) override;
    void ShowBatchSummary(const std::string& text) override;
    void UpdateToolbar() override;
    int MaxCheckingThreadCount() const override { return MaxThreads; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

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

    void NodeSelected();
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
    // A question of this window (caption string 1108, Yes and No); true for Yes.
    bool Ask(const QString& text);
    // The rule managers and the friend import, only while no check runs.
    void OpenFilters();
    void OpenFriends();
    void ImportFriends();

    std::unique_ptr<Ui::TfrmMain> Form;
    TMessageListModel* Model;
    TMessageViews* MessageViews;
    TMainActions* Commands;
    TMessageActions* MessageCommands;
    std::unique_ptr<TCheckAccounts> Checks;
    QLabel* CountsPanel;
    QLabel* NextCheckPanel;
    QLabel* OperationPanel;
    int MaxThreads = 10;
    // Sort direction per column, as last used.
    std::array<bool, 9> Descending{};
    std::set<std::int32_t> ForceStopping;
    bool Initialising = true;
    bool MessageBoxShowing = false;
    bool Closing = false;
};
