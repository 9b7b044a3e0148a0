// The mail programs and web pages the main window starts, and their managers.
#include "import/mail_program_search.h"
#include "platform/codec.h"
#include "platform/shell_open.h"
#include "storage/accounts_file.h"
#include "storage/programs_file.h"
#include "ui/main/account_tree.h"
#include "ui/common/busy_cursor.h"
#include "ui/common/qt_text.h"
#include "ui/main/main_actions.h"
#include "ui/main/main_window.h"
#include "ui/programs/mail_program_manager_dialog.h"
#include "ui/programs/program_rows.h"
#include "ui/programs/webpage_manager_dialog.h"
#include "ui_main_window.h"

#include <QMessageBox>

// Connects the program commands to their handlers and fills the run and browse item lists once at
// the end, so they hold the stored programs and webpages before any manager has been opened.
void TfrmMain::ConnectProgramCommands()
{
    TMainActions& a = *Commands;
    connect(a.ToolsMailProgramManager, &QAction::triggered, this, [this] {
        TfrmMailProgramManager manager(this);
        manager.exec();
        // The item lists are rebuilt only when the manager reports a change; closing it unchanged
        // leaves them as they are.
        if (manager.Changed())
            RebuildRunBrowseMenus();
    });
    connect(a.ToolsWebpageManager, &QAction::triggered, this, [this] {
        TfrmWebpageManager manager(this);
        manager.exec();
        if (manager.Changed())
            RebuildRunBrowseMenus();
    });
    connect(a.ToolsSearchMailPrograms, &QAction::triggered, this, [this] {
        TBusyCursor busy;
        bool defaultChanged = false;
        // The lists are rebuilt only when the search returns a count above zero, and the busy
        // cursor stays for the whole search.
        if (TMailProgramSearch().Search(true, true, defaultChanged) > 0)
            RebuildRunBrowseMenus();
    });
    // These three actions share one handler, so the default program opens the same way from each
    // of them.
    for (QAction* action : {a.ToolsRunDefaultMailProgram, a.ToolMailProgram, a.TrayRunDefaultMailProgram})
        connect(action, &QAction::triggered, this, [this] { RunDefaultMailProgram(); });
    // The chosen item carries a record id; an id no longer found in the programs file opens
    // nothing and shows no message.
    connect(&a, &TMainActions::ProgramChosen, this, [](std::int32_t id) {
        TProgramRecord entry;
        if (TProgramsFile().FindById(entry, id))
            ShellOpen(entry.OpenTarget());
    });
    connect(a.AccountRunMailProgram, &QAction::triggered, this, [this] { OpenAccountProgram(true); });
    connect(a.AccountBrowseWebpage, &QAction::triggered, this, [this] { OpenAccountProgram(false); });
    RebuildRunBrowseMenus();
}

void TfrmMain::ShowAccountPrograms(std::int32_t accountId)
{
    // The account's mail program and webpage go to the commands only when the id is not negative,
    // an account node is selected in the tree and the account is found in the file. In every other
    // case two empty strings replace whatever was set before.
    TAccountRecord account;
    if (accountId < 0 || Form->tvwAccountView->SelectedKind() != kAccountNode
        || !TAccountsFile().FindById(account, accountId)) {
        Commands->SetAccountPrograms(std::string(), std::string());
        return;
    }
    Commands->SetAccountPrograms(account.General.MailProgram, account.Webpage);
}

void TfrmMain::OpenAccountProgram(bool mailProgram)
{
    TAccountRecord account;
    // The mail program is opened as stored, while the webpage is converted from the code page to
    // UTF-8 first; nothing opens when the selected account is not found.
    if (TAccountsFile().FindById(account, Form->tvwAccountView->SelectedAccount()))
        ShellOpen(mailProgram ? account.General.MailProgram : CodePageToUtf8(account.Webpage));
}

void TfrmMain::RebuildRunBrowseMenus()
{
    std::vector<std::pair<std::int32_t, std::string>> programs, webpages;
    // Each kind's entries become id and name pairs in the order ProgramEntries returns them, and
    // both lists are handed over in one call.
    for (const TProgramRecord& entry : ProgramEntries(kMailProgramKind))
        programs.emplace_back(entry.Id, entry.Name);
    for (const TProgramRecord& entry : ProgramEntries(kWebpageKind))
        webpages.emplace_back(entry.Id, entry.Name);
    Commands->SetRunBrowseItems(programs, webpages);
}

void TfrmMain::RunDefaultMailProgram()
{
    TProgramsFile programs;
    TProgramRecord entry;
    const std::int32_t id = programs.GetDefaultMailProgramId();
    // A negative default id, or one missing from the file, shows an information box with message
    // text 1253 instead of opening anything.
    if (id < 0 || !programs.FindById(entry, id)) {
        QMessageBox::information(this, AppTitle(), MessageText(1253));
        return;
    }
    ShellOpen(entry.OpenTarget());
}
