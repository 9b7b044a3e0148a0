#pragma once
#include "ui/main/command_rules.h"

#include <QObject>

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class QAction;
class QMainWindow;
class QMenu;
class QToolBar;
class QToolButton;

// The main window's commands: the menu bar, the tool bar and the pop-up menus of the
// account tree and the check-status tabs, with their captions, shortcuts and hints.
// What a command does is the window's; when it is enabled is command_rules'.
class TMainActions : public QObject {
    Q_OBJECT
public:
    TMainActions(QMainWindow& window, QToolBar& toolbar);

    // One item per active account in the check submenus (File and the tool bar's
    // drop-down); choosing one emits CheckAccountChosen.
    void SetCheckAccounts(const std::vector<std::pair<std::int32_t, std::string>>& accounts);
    // One item per mail program (run) and web page (browse), by name; choosing one
    // emits ProgramChosen. A menu without items is disabled.
    void SetRunBrowseItems(const std::vector<std::pair<std::int32_t, std::string>>& programs,
                           const std::vector<std::pair<std::int32_t, std::string>>& webpages);
    // node: the tree's selected node; tab: the active check-status tab's account.
    void UpdateEnabling(const TCommandContext& node, const TCommandContext& tab);
    // Account ▸ run the account's mail program and browse its web page: shown with the
    // target as caption when the selected account has one.
    void SetAccountPrograms(const std::string& mailProgram, const std::string& webpage);
    // Captions under the tool bar's pictures, or pictures alone.
    void ShowToolbarCaptions(bool on);
    void UpdateTrayEnabling(const TTrayContext& context, bool suspended);

    // File
    QAction* FileCheckAll;
    QAction* FileStopAll;
    QAction* FilePassword;
    QAction* FileClose;
    QAction* FileExit;
    // Account (also the tree's pop-up)
    QAction* AccountAdd;
    QAction* AccountProperties;
    QAction* AccountDelete;
    QAction* AccountManager;
    QAction* AccountImport;
    QAction* AccountCheck;
    QAction* AccountStop;
    QAction* AccountClearDeleted;
    QAction* AccountClearKilled;
    QAction* AccountRunMailProgram;
    QAction* AccountBrowseWebpage;
    QAction* AccountForceStop;
    QAction* AccountClearServerInbox;
    // The check-status tab's pop-up
    QAction* TabCheck;
    QAction* TabStop;
    QAction* TabForceStop;
    QAction* TabCopy;
    QAction* TabSelectAll;
    // View
    QAction* ViewPreview;
    QAction* ViewCheckStatus;
    QAction* ViewToolbar;
    QAction* ViewToolbarCaptions;
    QAction* ViewStatusBar;
    QAction* ViewPreviewCaption;
    QAction* ViewPreviewDetails;
    QAction* ViewPreviewFormatted;
    std::array<QAction*, 9> SortColumn;
    QAction* SortAscending;
    QAction* SortDescending;
    std::array<QAction*, 3> SenderMode;
    QAction* ViewRefresh;
    // Tools
    QAction* ToolsDefaultAccountProperties;
    QAction* ToolsMailProgramManager;
    QAction* ToolsWebpageManager;
    QAction* ToolsSearchMailPrograms;
    QAction* ToolsImportFriends;
    QAction* ToolsRunDefaultMailProgram;
    QMenu* ToolsRunMenu;
    QMenu* ToolsBrowseMenu;
    // Rules
    QAction* RulesFilters;
    QAction* RulesFriends;
    QAction* RulesImportFriends;
    QAction* ToolsStartWithSystem;
    QAction* ToolsMinimizeOnStartup;
    QAction* ToolsPopupOnNewMail;
    QAction* ToolsSuspend;
    QAction* ToolsOptions;
    // Help
    QAction* HelpContents;
    QAction* HelpQuickStart;
    QAction* HelpFaq;
    // The service's web pages; off while their address setting is empty.
    QAction* HelpHomePage;
    QAction* HelpMakerHomePage;
    QAction* HelpFaqPage;
    QAction* HelpUseWizard;
    QAction* HelpSoftwareUpdate;
    QAction* HelpFilterUpdate;
    QAction* HelpAbout;
    // Tool bar
    QAction* ToolCheckAll;
    QAction* ToolCheckMail;
    QAction* ToolStop;
    QAction* ToolKill;
    QAction* ToolAddFilter;
    QAction* ToolAddFriend;
    QAction* ToolApplyFilters;
    QAction* ToolFilters;
    QAction* ToolFriends;
    QAction* ToolUpdateFilters;
    QAction* ToolMailProgram;
    QAction* ToolOptions;
    QAction* ToolHelp;

    // The tray icon's menu
    QAction* TrayCheckAll;
    QAction* TrayStopAll;
    QAction* TraySuspend;
    QAction* TrayOptions;
    QAction* TrayRunDefaultMailProgram;
    QAction* TrayHelp;
    QAction* TrayOpen;
    QAction* TrayClose;
    QAction* TrayExit;

    QMenu* ViewMenu;
    QMenu* ToolsMenu;
    QMenu* TrayMenu;
    QMenu* AccountPopup;
    QMenu* TabPopup;

Q_SIGNALS:
    void CheckAccountChosen(std::int32_t id);
    void ProgramChosen(std::int32_t id);

private:
    QAction* AddToggle(QMenu* menu, const char* name, const char* caption, const char* hint);
    void FillCheckMenu(QMenu* menu, const std::vector<std::pair<std::int32_t, std::string>>& accounts);

    QMainWindow& Window;
    QToolBar& Toolbar;
    QMenu* FileCheckAccountMenu;
    QMenu* ToolCheckAccountMenu;
    QMenu* TrayCheckAccountMenu;
    QMenu* AccountAdvancedMenu;
    QMenu* TabAdvancedMenu;
    QAction* AccountAdvancedSeparator;
    QAction* AccountRunSeparator;
};
