/*
 * Builds the main window's menu bar, the tray, check-status and check-account pop-ups and the
 * toolbar, and keeps a pointer to each action so later calls can fill, caption or enable them.
 * SetCheckAccounts and SetRunBrowseItems rebuild submenus whose items emit CheckAccountChosen or
 * ProgramChosen with an id. UpdateEnabling and UpdateTrayEnabling turn the plain results of the
 * command rules into enabled, visible and caption states. The Tools menu's Run and Browse submenus
 * are also placed in the tray menu, so one fill serves both places.
 */
#include "ui/main/main_actions.h"

#include "ui/common/pictures.h"
#include "ui/common/qt_text.h"
#include "ui/common/window_helpers.h"

#include <QActionGroup>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>

namespace {

// The nine sort-column captions. Each action stores its index here as data, so this order is the
// column numbering the sort choice carries.
const char* const kSortCaptions[9] = {"朋友标志(&F)", "已报错标志(&E)", "已投诉标志(&C)", "标记(&M)", "发件人(&S)",
                                      "主题(&U)",     "大小(&I)",       "接收时间(&T)",   "原因(&R)"};
// The three sender display modes; as with the columns, the index becomes each action's data.
const char* const kSenderCaptions[3] = {"显示名称(&N)", "显示邮件地址(&A)", "显示名称及邮件地址(&M)"};

} // namespace

// Parented to the window, so this object and the action groups it parents are deleted with it.
// Window and Toolbar are references that must outlive it.
TMainActions::TMainActions(QMainWindow& window, QToolBar& toolbar)
    : QObject(&window), Window(window), Toolbar(toolbar)
{
    QMenuBar* bar = window.menuBar();

    QMenu* file = bar->addMenu(QStringLiteral("文件(&F)"));
    file->setObjectName("mnuFile");
    FileCheckAll = AddMenuAction(file, "actnFileCheckAll", "检查所有邮件帐户(&A)", "检查所有邮件帐户上的邮件");
    FileCheckAll->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_K));
    // Filled by SetCheckAccounts. UpdateEnabling enables it only alongside check-all and only when
    // it holds items.
    FileCheckAccountMenu = file->addMenu(QStringLiteral("检查邮件帐户(&H)"));
    FileCheckAccountMenu->setObjectName("mnuFileCheckAccount");
    FileStopAll = AddMenuAction(file, "actnFileStopAll", "停止检查所有邮件帐户(&S)", "停止检查所有邮件帐户");
    FileStopAll->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    file->addSeparator();
    FilePassword = AddMenuAction(file, "actnFilePassword", "密码(&P)...", "设置或更改启动密码");
    file->addSeparator();
    FileClose = AddMenuAction(file, "actnFileClose", "关闭(&C)", "关闭主窗口，程序继续运行");
    FileExit = AddMenuAction(file, "actnFileExit", "退出(&E)", "退出程序");

    QMenu* account = bar->addMenu(QStringLiteral("帐户(&A)"));
    account->setObjectName("mnuAccount");
    AccountAdd = AddMenuAction(account, "actnAccountAdd", "添加邮件帐户(&A)...", "添加一个新的邮件帐户");
    AccountProperties = AddMenuAction(account, "actnAccountProperties", "属性(&R)...", "查看或修改当前邮件帐户的属性");
    AccountDelete = AddMenuAction(account, "actnAccountDelete", "删除(&D)", "删除当前邮件帐户及其邮件信息");
    account->addSeparator();
    AccountManager = AddMenuAction(account, "actnAccountManager", "邮件帐户管理器(&M)...", "添加、修改、删除或停用邮件帐户");
    AccountImport = AddMenuAction(account, "actnAccountImport", "导入邮件帐户(&I)...", "从其他邮件程序导入邮件帐户");
    account->addSeparator();
    AccountCheck = AddMenuAction(account, "actnAccountCheck", "检查邮件(&H)", "检查当前邮件帐户上的邮件");
    AccountStop = AddMenuAction(account, "actnAccountStop", "停止检查(&S)", "停止检查当前邮件帐户");
    account->addSeparator();
    AccountClearDeleted = AddMenuAction(account, "actnAccountClearDeleted", "清空已删除邮件(&E)", "永久清除已删除邮件");
    AccountClearKilled = AddMenuAction(account, "actnAccountClearKilled", "清空已杀除邮件(&K)", "永久清除已杀除邮件的记录");
    // Kept so it can be hidden along with the program and webpage items when the account has
    // neither.
    AccountRunSeparator = account->addSeparator();
    // Created with empty captions; SetAccountPrograms sets them to the account's targets.
    AccountRunMailProgram = AddMenuAction(account, "actnAccountRunMailProgram", "", "运行此邮件帐户关联的邮件处理程序");
    AccountBrowseWebpage = AddMenuAction(account, "actnAccountBrowseWebpage", "", "浏览此邮件帐户关联的网页");
    // Called with empty targets so that both items and their separator start hidden until an
    // account supplies targets.
    SetAccountPrograms(std::string(), std::string());
    // This separator and the advanced submenu are shown or hidden together, from the rules'
    // AdvancedShown.
    AccountAdvancedSeparator = account->addSeparator();
    AccountAdvancedMenu = account->addMenu(QStringLiteral("高级(&V)"));
    AccountAdvancedMenu->setObjectName("mnuAccountAdvanced");
    AccountForceStop = AddMenuAction(AccountAdvancedMenu, "actnAccountForceStop", "立即停止检查(&S)", "强行停止长时间无响应的检查");
    AccountClearServerInbox = AddMenuAction(AccountAdvancedMenu, "actnAccountClearServerInbox", "清空服务器上的收件箱(&C)",
                                  "删除邮件服务器上收件箱中的所有邮件");
    // The Account menu also serves as the tree's pop-up, so both always show the same enabling.
    AccountPopup = account;

    ViewMenu = bar->addMenu(QStringLiteral("查看(&V)"));
    ViewMenu->setObjectName("mnuView");
    // AddToggle only makes the action checkable; no checked state is set here, so the window must
    // set each one from its settings.
    ViewPreview = AddToggle(ViewMenu, "actnViewPreview", "显示邮件预览窗格(&P)", "显示或隐藏邮件预览窗格");
    ViewCheckStatus = AddToggle(ViewMenu, "actnViewCheckStatus", "显示检查邮件状态窗格(&C)", "显示或隐藏检查邮件状态窗格");
    ViewToolbar = AddToggle(ViewMenu, "actnViewToolbar", "显示工具栏(&S)", "显示或隐藏工具栏");
    ViewToolbarCaptions = AddToggle(ViewMenu, "actnViewToolbarCaptions", "显示文字(&T)", "在工具栏按钮上显示文字");
    ViewStatusBar = AddToggle(ViewMenu, "actnViewStatusBar", "显示状态栏(&S)", "显示或隐藏状态栏");
    ViewMenu->addSeparator();
    QMenu* preview = ViewMenu->addMenu(QStringLiteral("邮件预览(&V)"));
    preview->setObjectName("mnuViewMessagePreview");
    ViewPreviewCaption = AddToggle(preview, "actnViewPreviewCaption", "显示预览窗格标题(&C)", "显示或隐藏预览窗格标题");
    ViewPreviewDetails = AddToggle(preview, "actnViewPreviewDetails", "显示邮件详细信息(&D)",
                                   "预览时显示全部正文、邮件头和附件信息");
    ViewPreviewFormatted = AddToggle(preview, "actnViewPreviewFormatted", "HTML格式正文仅显示去除标记后的格式化纯文本(&F)",
                                     "预览HTML格式正文时去除标记");
    QMenu* sort = ViewMenu->addMenu(QStringLiteral("排序方式(&O)"));
    sort->setObjectName("mnuViewSortBy");
    // An exclusive group, so checking one column unchecks the others. None is checked here.
    auto* sortGroup = new QActionGroup(this);
    for (int i = 0; i < 9; ++i) {
        SortColumn[i] = sort->addAction(QString::fromUtf8(kSortCaptions[i]));
        SortColumn[i]->setCheckable(true);
        SortColumn[i]->setData(i);
        sortGroup->addAction(SortColumn[i]);
    }
    sort->addSeparator();
    // The two directions form their own exclusive pair, independent of the column group.
    auto* directionGroup = new QActionGroup(this);
    SortAscending = sort->addAction(QStringLiteral("升序(&A)"));
    SortDescending = sort->addAction(QStringLiteral("降序(&D)"));
    for (QAction* action : {SortAscending, SortDescending}) {
        action->setCheckable(true);
        directionGroup->addAction(action);
    }
    QMenu* sender = ViewMenu->addMenu(QStringLiteral("发件人(&E)"));
    sender->setObjectName("mnuViewSender");
    // The sender modes form a third exclusive group, with index data as for the columns.
    auto* senderGroup = new QActionGroup(this);
    for (int i = 0; i < 3; ++i) {
        SenderMode[i] = sender->addAction(QString::fromUtf8(kSenderCaptions[i]));
        SenderMode[i]->setCheckable(true);
        SenderMode[i]->setData(i);
        senderGroup->addAction(SenderMode[i]);
    }
    ViewMenu->addSeparator();
    ViewRefresh = AddMenuAction(ViewMenu, "actnViewRefresh", "刷新(&R)", "重新读取当前邮件列表");
    // Uses the platform's standard refresh key sequence rather than a fixed key.
    ViewRefresh->setShortcut(QKeySequence::Refresh);

    ToolsMenu = bar->addMenu(QStringLiteral("工具(&T)"));
    ToolsMenu->setObjectName("mnuTools");
    ToolsDefaultAccountProperties = AddMenuAction(ToolsMenu, "actnToolsDefaultAccountProperties", "默认邮件帐户属性(&D)...",
                                        "设置新建邮件帐户时的初始属性");
    ToolsMenu->addSeparator();
    ToolsMailProgramManager = AddMenuAction(ToolsMenu, "actnToolsMailProgramManager", "邮件处理程序管理器(&E)...",
                                  "添加、修改或删除邮件处理程序");
    ToolsWebpageManager = AddMenuAction(ToolsMenu, "actnToolsWebpageManager", "网页管理器(&W)...", "添加、修改或删除网页");
    QMenu* import = ToolsMenu->addMenu(QStringLiteral("导入(&I)"));
    import->setObjectName("mnuToolsImport");
    ToolsSearchMailPrograms = AddMenuAction(import, "actnToolsSearchMailPrograms", "自动搜索邮件处理程序(&E)",
                                  "搜索本机已安装的邮件处理程序");
    ToolsImportFriends = AddMenuAction(import, "actnToolsImportFriends", "朋友邮件地址(&F)...",
                                       "从通讯簿或文件导入朋友邮件地址");
    ToolsMenu->addSeparator();
    ToolsRunDefaultMailProgram = AddMenuAction(ToolsMenu, "actnToolsRunDefaultMailProgram", "运行默认邮件处理程序(&U)",
                                     "运行默认的邮件处理程序");
    // Run and Browse start empty; SetRunBrowseItems fills them and disables either one that stays
    // empty.
    ToolsRunMenu = ToolsMenu->addMenu(QStringLiteral("运行(&R)"));
    ToolsRunMenu->setObjectName("mnuToolsRun");
    ToolsBrowseMenu = ToolsMenu->addMenu(QStringLiteral("浏览(&B)"));
    ToolsBrowseMenu->setObjectName("mnuToolsBrowse");
    // The Rules menu is added to the bar after Tools. The toggles that follow still go into
    // ToolsMenu, below its Browse submenu.
    QMenu* rules = bar->addMenu(QStringLiteral("规则(&L)"));
    rules->setObjectName("mnuFilters");
    RulesFilters = AddMenuAction(rules, "actnFiltersFilters", "邮件规则(&F)...", "查看和编辑邮件规则");
    RulesFriends = AddMenuAction(rules, "actnFiltersFriends", "朋友(&R)...", "查看和编辑朋友邮件地址");
    rules->addSeparator();
    RulesImportFriends = AddMenuAction(rules, "actnFiltersImportFriends", "导入朋友邮件地址(&I)...",
                             "从通讯簿或文件导入朋友邮件地址");
    ToolsStartWithSystem = AddToggle(ToolsMenu, "actnToolsStartWithSystem", "系统启动时自动运行(&L)",
                                     "登录桌面时自动启动本程序");
    ToolsMinimizeOnStartup = AddToggle(ToolsMenu, "actnToolsMinimizeOnStartup", "启动时最小化(&M)",
                                       "启动时不显示主窗口");
    ToolsPopupOnNewMail = AddToggle(ToolsMenu, "actnToolsPopupOnNewMail", "检查到新邮件时弹出窗口提示(&P)",
                                    "检查到新邮件时弹出提示窗口");
    ToolsMenu->addSeparator();
    // The tray has its own suspend toggle, whose check UpdateTrayEnabling sets from the same
    // suspended state.
    ToolsSuspend = AddToggle(ToolsMenu, "actnToolsSuspend", "暂停自动检查邮件(&S)", "暂停或恢复定时检查邮件");
    ToolsMenu->addSeparator();
    ToolsOptions = AddMenuAction(ToolsMenu, "actnToolsOptions", "选项(&O)...", "设置程序的各项选项");

    QMenu* help = bar->addMenu(QStringLiteral("帮助(&H)"));
    help->setObjectName("mnuHelp");
    HelpContents = AddMenuAction(help, "actnHelpContents", "帮助主题(&C)", "打开帮助");
    HelpContents->setShortcut(QKeySequence::HelpContents);
    HelpQuickStart = AddMenuAction(help, "actnHelpQuickStart", "快速入门(&G)", "打开快速入门");
    HelpFaq = AddMenuAction(help, "actnHelpFaq", "常见问题(&Q)", "打开常见问题");
    HelpUseWizard = AddMenuAction(help, "actnHelpUseWizard", "导入向导(&W)...", "导入邮件处理程序、邮件帐户和朋友邮件地址");
    help->addSeparator();
    HelpHomePage = AddMenuAction(help, "actnHelpHomepage", "软件主页(&H)", "在浏览器中打开本软件的主页");
    HelpMakerHomePage = AddMenuAction(help, "mnuHelpKDMHomepage", "制作者主页(&M)", "在浏览器中打开本软件制作者的主页");
    HelpFaqPage = AddMenuAction(help, "actnHelpWebFaq", "软件网站上的常见问题网页(&F)", "在浏览器中打开软件网站上的常见问题");
    help->addSeparator();
    HelpSoftwareUpdate = AddMenuAction(help, "actnHelpSoftwareUpdate", "检测下载最新版本(&S)...", "检查网上有没有本程序的新版本");
    HelpFilterUpdate = AddMenuAction(help, "actnHelpFilterUpdate", "检测下载邮件规则更新(&U)...", "从网上下载并更新邮件规则");
    help->addSeparator();
    HelpAbout = AddMenuAction(help, "actnHelpAbout", "关于(&A)...", "显示程序的版本和网址");

    // The tray menu has no menu-bar entry; it is parented to the window so it is deleted with it.
    TrayMenu = new QMenu(&window);
    TrayMenu->setObjectName("pmnuTrayIcon");
    TrayCheckAll = AddMenuAction(TrayMenu, "actnTrayCheckAll", "检查所有邮件帐户(&A)", "检查所有邮件帐户上的邮件");
    // A third check-account submenu, filled together with the File and toolbar ones.
    TrayCheckAccountMenu = TrayMenu->addMenu(QStringLiteral("检查邮件帐户(&C)"));
    TrayStopAll = AddMenuAction(TrayMenu, "actnTrayStopAll", "停止检查所有邮件帐户(&S)", "停止检查所有邮件帐户");
    TrayMenu->addSeparator();
    TraySuspend = AddToggle(TrayMenu, "actnTraySuspend", "暂停自动检查邮件(&U)", "暂停或恢复定时检查邮件");
    TrayOptions = AddMenuAction(TrayMenu, "actnTrayOptions", "选项(&O)...", "设置程序的各项选项");
    TrayMenu->addSeparator();
    TrayRunDefaultMailProgram =
        AddMenuAction(TrayMenu, "actnTrayRunDefaultMailProgram", "运行默认邮件处理程序(&E)", "运行默认的邮件处理程序");
    // The same submenus as the Tools menu's.
    TrayMenu->addMenu(ToolsRunMenu);
    TrayMenu->addMenu(ToolsBrowseMenu);
    TrayMenu->addSeparator();
    TrayHelp = AddMenuAction(TrayMenu, "actnTrayHelp", "帮助(&H)", "打开帮助");
    TrayOpen = AddMenuAction(TrayMenu, "actnTrayOpen", "打开(&P)", "显示主窗口");
    TrayClose = AddMenuAction(TrayMenu, "actnTrayClose", "关闭(&L)", "隐藏主窗口，程序继续运行");
    TrayExit = AddMenuAction(TrayMenu, "actnTrayExit", "退出(&X)", "退出程序");

    // The check-status tab's pop-up. Its check, stop and advanced items are judged from the tab's
    // context, not from the tree node's.
    TabPopup = new QMenu(&window);
    TabPopup->setObjectName("pmnuCheckStatus");
    TabCheck = AddMenuAction(TabPopup, "actnCheckStatusCheck", "检查邮件(&H)", "检查此邮件帐户上的邮件");
    TabStop = AddMenuAction(TabPopup, "actnCheckStatusStop", "停止检查(&S)", "停止检查此邮件帐户");
    // Unlike the Account menu, this advanced submenu has no separator to hide with it.
    TabAdvancedMenu = TabPopup->addMenu(QStringLiteral("高级(&D)"));
    TabForceStop = AddMenuAction(TabAdvancedMenu, "actnCheckStatusForceStop", "立即停止检查(&S)", "强行停止长时间无响应的检查");
    TabPopup->addSeparator();
    TabCopy = AddMenuAction(TabPopup, "actnCheckStatusCopy", "复制(&C)", "复制选择的文字");
    TabCopy->setShortcut(QKeySequence::Copy);
    TabSelectAll = AddMenuAction(TabPopup, "actnCheckStatusSelectAll", "全选(&A)", "选择全部文字");
    TabSelectAll->setShortcut(QKeySequence::SelectAll);

    toolbar.setObjectName("tlbrMain");
    // Toolbar actions take their pictures by name; several menu items below borrow these icons.
    ToolCheckAll = toolbar.addAction(Picture("check-all"), QStringLiteral("检查所有"));
    ToolCheckAll->setStatusTip(QStringLiteral("检查所有邮件帐户上的邮件"));
    ToolCheckMail = toolbar.addAction(Picture("check-mail"), QStringLiteral("检查邮件"));
    ToolCheckMail->setStatusTip(QStringLiteral("检查当前邮件帐户上的邮件"));
    // The menu on the check-mail button, filled by SetCheckAccounts like the other two.
    ToolCheckAccountMenu = new QMenu(&window);
    ToolCheckAccountMenu->setObjectName("pmnuCheckAccount");
    ToolCheckMail->setMenu(ToolCheckAccountMenu);
    // MenuButtonPopup splits the button: its face triggers ToolCheckMail and its arrow opens the
    // account list. If the toolbar does not show the action as a tool button, the cast gives null
    // and the mode is left alone.
    if (auto* button = qobject_cast<QToolButton*>(toolbar.widgetForAction(ToolCheckMail)))
        button->setPopupMode(QToolButton::MenuButtonPopup);
    ToolStop = toolbar.addAction(Picture("stop"), QStringLiteral("停止检查"));
    ToolStop->setStatusTip(QStringLiteral("停止检查所有邮件帐户"));
    toolbar.addSeparator();
    ToolKill = toolbar.addAction(Picture("kill"), QStringLiteral("杀除"));
    ToolKill->setStatusTip(QStringLiteral("杀除所有已选择邮件对应的邮件服务器上的邮件"));
    ToolAddFilter = toolbar.addAction(Picture("add-rule"), QStringLiteral("添加规则"));
    ToolAddFilter->setStatusTip(QStringLiteral("按当前选择邮件信息添加邮件规则"));
    ToolAddFriend = toolbar.addAction(Picture("add-friend"), QStringLiteral("添加朋友"));
    ToolAddFriend->setStatusTip(QStringLiteral("将当前选择邮件的发件人地址添加为朋友地址"));
    ToolApplyFilters = toolbar.addAction(Picture("apply-rules"), QStringLiteral("应用规则"));
    ToolApplyFilters->setStatusTip(QStringLiteral("将最新的邮件规则应用到所有已选择邮件"));
    toolbar.addSeparator();
    ToolFilters = toolbar.addAction(Picture("rules"), QStringLiteral("邮件规则"));
    // These status tips are copied from the menu counterparts, so both places read alike.
    ToolFilters->setStatusTip(RulesFilters->statusTip());
    ToolFriends = toolbar.addAction(Picture("friends"), QStringLiteral("朋友"));
    ToolFriends->setStatusTip(RulesFriends->statusTip());
    ToolUpdateFilters = toolbar.addAction(Picture("update-rules"), QStringLiteral("更新规则"));
    ToolUpdateFilters->setStatusTip(QStringLiteral("从网上下载并更新邮件规则"));
    toolbar.addSeparator();
    ToolMailProgram = toolbar.addAction(Picture("mail-program"), QStringLiteral("邮件程序"));
    ToolMailProgram->setStatusTip(ToolsRunDefaultMailProgram->statusTip());
    ToolOptions = toolbar.addAction(Picture("options"), QStringLiteral("选项"));
    ToolOptions->setStatusTip(ToolsOptions->statusTip());
    ToolHelp = toolbar.addAction(Picture("help"), QStringLiteral("帮助"));
    ToolHelp->setStatusTip(QStringLiteral("打开帮助"));
    // Tool tips repeat the captions, which are the only text shown while the toolbar is icon-only.
    for (QAction* action :
         {ToolCheckAll, ToolCheckMail, ToolStop, ToolKill, ToolAddFilter, ToolAddFriend, ToolApplyFilters, ToolFilters,
          ToolFriends, ToolUpdateFilters, ToolMailProgram, ToolOptions, ToolHelp})
        action->setToolTip(action->text());
    // Menu items reuse the toolbar's icons, so one picture serves both places.
    FileCheckAll->setIcon(ToolCheckAll->icon());
    FileStopAll->setIcon(ToolStop->icon());
    AccountCheck->setIcon(ToolCheckMail->icon());
    HelpContents->setIcon(ToolHelp->icon());
    HelpFilterUpdate->setIcon(ToolUpdateFilters->icon());
    RulesFilters->setIcon(ToolFilters->icon());
    RulesFriends->setIcon(ToolFriends->icon());
    ToolsOptions->setIcon(ToolOptions->icon());
}

QAction* TMainActions::AddToggle(QMenu* menu, const char* name, const char* caption, const char* hint)
{
    QAction* action = AddMenuAction(menu, name, caption, hint);
    action->setCheckable(true);
    return action;
}

// One list fills all three check-account submenus, each of which is cleared first.
void TMainActions::SetCheckAccounts(const std::vector<std::pair<std::int32_t, std::string>>& accounts)
{
    FillCheckMenu(FileCheckAccountMenu, accounts);
    FillCheckMenu(ToolCheckAccountMenu, accounts);
    FillCheckMenu(TrayCheckAccountMenu, accounts);
}

void TMainActions::SetRunBrowseItems(const std::vector<std::pair<std::int32_t, std::string>>& programs,
                                     const std::vector<std::pair<std::int32_t, std::string>>& webpages)
{
    // Pairs each submenu with a pointer to its list, so the loop copies pointers and not the
    // vectors.
    for (auto [menu, items] : {std::pair{ToolsRunMenu, &programs}, std::pair{ToolsBrowseMenu, &webpages}}) {
        menu->clear();
        for (const auto& [id, name] : *items) {
            QAction* action = menu->addAction(ToQString(name).replace('&', QStringLiteral("&&")));
            action->setData(id);
            // The id is copied into the lambda, so it stays valid after the list passed in is
            // gone.
            connect(action, &QAction::triggered, this, [this, id = id] { Q_EMIT ProgramChosen(id); });
        }
        // An empty submenu is disabled. Since the tray menu holds these same submenus, it follows
        // too.
        menu->setEnabled(!menu->isEmpty());
    }
}

void TMainActions::FillCheckMenu(QMenu* menu, const std::vector<std::pair<std::int32_t, std::string>>& accounts)
{
    // clear deletes the old actions the menu made, and their connections with them, so a rebuild
    // never emits for stale ids.
    menu->clear();
    for (const auto& [id, name] : accounts) {
        // An account name may hold '&'; it is shown, not a shortcut.
        QAction* action = menu->addAction(ToQString(name).replace('&', QStringLiteral("&&")));
        action->setData(id);
        connect(action, &QAction::triggered, this, [this, id = id] { Q_EMIT CheckAccountChosen(id); });
    }
}

// Sets the Account menu's run and browse items to the current account's targets.
void TMainActions::SetAccountPrograms(const std::string& mailProgram, const std::string& webpage)
{
    // Targets are shown as they are; '&' is no shortcut here.
    AccountRunMailProgram->setText(PathToQString(mailProgram).replace('&', QStringLiteral("&&")));
    AccountBrowseWebpage->setText(ToQString(webpage).replace('&', QStringLiteral("&&")));
    // Each item shows only when it has a target, and the separator when either does. For example,
    // a webpage without a program shows the browse item and the separator but hides the run item.
    AccountRunMailProgram->setVisible(!mailProgram.empty());
    AccountBrowseWebpage->setVisible(!webpage.empty());
    AccountRunSeparator->setVisible(!mailProgram.empty() || !webpage.empty());
}

// node drives the menu bar, toolbar and Account menu; tab drives the check-status pop-up through
// the same account rules.
void TMainActions::UpdateEnabling(const TCommandContext& node, const TCommandContext& tab)
{
    const TFileCommands file = FileCommands(node);
    FileCheckAll->setEnabled(file.CheckAll);
    // Even when check-all is allowed, an empty account submenu stays disabled.
    FileCheckAccountMenu->setEnabled(file.CheckAll && !FileCheckAccountMenu->isEmpty());
    FileStopAll->setEnabled(file.StopAll);

    const TAccountCommands account = AccountCommands(node);
    // The caption comes from a string number the rules choose, so the wording changes with the
    // check state.
    AccountCheck->setText(MessageText(account.CheckCaption));
    AccountCheck->setEnabled(account.Check);
    AccountStop->setText(MessageText(account.StopCaption));
    AccountStop->setEnabled(account.Stop);
    AccountClearDeleted->setEnabled(account.ClearDeleted);
    AccountClearKilled->setEnabled(account.ClearKilled);
    AccountAdvancedSeparator->setVisible(account.AdvancedShown);
    AccountAdvancedMenu->menuAction()->setVisible(account.AdvancedShown);
    AccountForceStop->setEnabled(account.ForceStop);
    AccountClearServerInbox->setEnabled(account.ClearServerInbox);
    // Adding, the manager and importing all share one rule.
    AccountAdd->setEnabled(account.AddManageImport);
    AccountManager->setEnabled(account.AddManageImport);
    AccountImport->setEnabled(account.AddManageImport);
    AccountProperties->setEnabled(account.Properties);
    AccountDelete->setEnabled(account.Delete);

    const TAccountCommands tabCommands = AccountCommands(tab);
    TabCheck->setText(MessageText(tabCommands.CheckCaption));
    TabCheck->setEnabled(tabCommands.Check);
    TabStop->setText(MessageText(tabCommands.StopCaption));
    TabStop->setEnabled(tabCommands.Stop);
    TabAdvancedMenu->menuAction()->setVisible(tabCommands.AdvancedShown);
    TabForceStop->setEnabled(tabCommands.ForceStop);

    const TToolbarCommands tools = ToolbarCommands(node);
    ToolCheckAll->setEnabled(tools.CheckAll);
    ToolCheckMail->setEnabled(tools.CheckMail);
    ToolStop->setEnabled(tools.Stop);
    ToolKill->setEnabled(tools.Kill);
    ToolAddFilter->setEnabled(tools.AddRuleOrFriend);
    ToolAddFriend->setEnabled(tools.AddRuleOrFriend);
    ToolApplyFilters->setEnabled(tools.ApplyRules);
    // The manager actions are enabled together under one flag, both in the toolbar and in the
    // menus.
    for (QAction* action : {ToolFilters, ToolFriends, ToolUpdateFilters, RulesFilters, RulesFriends,
                            RulesImportFriends, ToolsImportFriends, ToolOptions, ToolsOptions})
        action->setEnabled(tools.Managers);

    // Help: the rule update needs an idle scheduler; both wait for an update check.
    HelpSoftwareUpdate->setEnabled(!node.Busy);
    HelpFilterUpdate->setEnabled(tools.Managers);
    HelpUseWizard->setEnabled(tools.Managers);
    // Exit and software update are both disabled while the start-up update check runs.
    FileExit->setEnabled(!node.Busy);
}

void TMainActions::ShowToolbarCaptions(bool on)
{
    // With captions, buttons show text under 24-pixel icons; without them, they show 16-pixel
    // icons only.
    Toolbar.setToolButtonStyle(on ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonIconOnly);
    Toolbar.setIconSize(on ? QSize(24, 24) : QSize(16, 16));
}

// The suspended state comes in separately because the tray rules do not decide it.
void TMainActions::UpdateTrayEnabling(const TTrayContext& context, bool suspended)
{
    const TTrayCommands tray = TrayCommands(context);
    TrayCheckAll->setEnabled(tray.CheckAll);
    // As with the File menu, an empty check-account submenu stays disabled.
    TrayCheckAccountMenu->setEnabled(tray.CheckAll && !TrayCheckAccountMenu->isEmpty());
    TrayStopAll->setEnabled(tray.Stop);
    TrayOpen->setVisible(tray.OpenShown);
    TrayOpen->setEnabled(tray.Open);
    TrayClose->setVisible(tray.CloseShown);
    TrayClose->setEnabled(tray.Close);
    TrayExit->setEnabled(tray.Exit);
    TrayOptions->setEnabled(tray.Options);
    // Signals are blocked while the check is set, so showing the state does not emit toggled as if
    // the user had clicked it.
    const QSignalBlocker blocker(TraySuspend);
    TraySuspend->setChecked(suspended);
}
