// The account commands of the main window and how it catches up with what the account
// dialogs changed.
#include "checking/check_accounts.h"
#include "storage/accounts_file.h"
#include "ui/accounts/account_manager_dialog.h"
#include "ui/accounts/account_properties_dialog.h"
#include "ui/accounts/add_account_dialog.h"
#include "ui/accounts/default_account_properties_dialog.h"
#include "ui/common/busy_cursor.h"
#include "ui/import/first_use_wizard.h"
#include "ui/import/import_accounts_wizard.h"
#include "ui/common/qt_text.h"
#include "ui/main/account_tree.h"
#include "ui/main/check_status_tabs.h"
#include "ui/main/main_actions.h"
#include "ui/main/main_window.h"
#include "ui/main/message_views.h"
#include "ui/main/schedule_timer.h"
#include "ui_main_window.h"

// Each lambda reads the tree's selected account when it fires, not when it is connected. Import
// and the first-use wizard are refused while a check runs. Whatever the wizard added goes to
// AccountsChanged whatever exec returned; an empty list costs nothing, because AccountsChanged
// returns at once on it.
void TfrmMain::ConnectAccountCommands()
{
    TMainActions& a = *Commands;
    connect(a.AccountAdd, &QAction::triggered, this, [this] { AddAccount(); });
    connect(a.AccountProperties, &QAction::triggered, this,
            [this] { ShowAccountProperties(Form->tvwAccountView->SelectedAccount()); });
    connect(a.AccountDelete, &QAction::triggered, this,
            [this] { DeleteAccount(Form->tvwAccountView->SelectedAccount()); });
    connect(a.AccountManager, &QAction::triggered, this, [this] { ShowAccountManager(); });
    connect(a.AccountImport, &QAction::triggered, this, [this] {
        if (CheckRunning())
            return;
        TfrmImportAccountsWizard wizard(this);
        wizard.exec();
        AccountsChanged(wizard.AddedAccounts());
    });
    connect(a.HelpUseWizard, &QAction::triggered, this, [this] {
        if (CheckRunning())
            return;
        TfrmFirstUseWizard wizard(this, false);
        wizard.exec();
        if (wizard.ProgramsChanged())
            RebuildRunBrowseMenus();
        AccountsChanged(wizard.AddedAccounts());
    });
    // Only the run and browse menus can change here, so no account is caught up afterwards.
    connect(a.ToolsDefaultAccountProperties, &QAction::triggered, this, [this] {
        TfrmDefaultAccountProperties dialog(this);
        if (dialog.exec() == QDialog::Accepted && dialog.ProgramsChanged())
            RebuildRunBrowseMenus();
    });
}

// Refused while a check runs, like every dialog that can change the accounts file.
void TfrmMain::AddAccount()
{
    if (CheckRunning())
        return;
    TfrmAddAccount dialog(this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    if (dialog.ProgramsChanged())
        RebuildRunBrowseMenus();
    // A negative id means the accepted dialog stored no account. Programs or web pages it added
    // still rebuild the menus above.
    if (dialog.AccountId() >= 0)
        AccountsChanged({dialog.AccountId()});
}

void TfrmMain::ShowAccountProperties(std::int32_t id)
{
    if (id < 0 || CheckRunning())
        return;
    TfrmAccountProperties dialog(this, false, id);
    if (dialog.exec() != QDialog::Accepted)
        return;
    if (dialog.ProgramsChanged())
        RebuildRunBrowseMenus();
    AccountsChanged({id});
}

// A negative id is the tree's answer when no single account is selected. The question has No as
// its default, because the delete is for good.
void TfrmMain::DeleteAccount(std::int32_t id)
{
    if (id < 0 || CheckRunning() || !Ask(MessageText(1107), true))
        return;
    // The window's inbox file of the account closes before its files go.
    if (TAccountInfo* account = MessageViews->Accounts().Find(id))
        MessageViews->Accounts().CloseInbox(*account);
    TBusyCursor busy;
    // The window catches up only when the accounts file reports that the delete succeeded; on
    // failure the account keeps its branch and schedule.
    if (TAccountsFile().DeleteAccount(id))
        AccountsChanged({id});
}

void TfrmMain::ShowAccountManager()
{
    if (CheckRunning())
        return;
    // The callback lets the manager close this window's open inbox of an account, as DeleteAccount
    // does itself before it deletes.
    TfrmAccountManager dialog(this, [this](std::int32_t id) {
        if (TAccountInfo* account = MessageViews->Accounts().Find(id))
            MessageViews->Accounts().CloseInbox(*account);
    });
    dialog.exec();
    // Its dialogs may have added programs or web pages.
    RebuildRunBrowseMenus();
    // Removed, added and changed ids are joined into one list. An id found in two lists is caught
    // up twice without harm, since AccountsChanged takes each id's state from the accounts file
    // and not from the list it came in.
    std::vector<std::int32_t> ids = dialog.RemovedAccounts();
    for (const auto& more : {dialog.AddedAccounts(), dialog.ChangedAccounts()})
        ids.insert(ids.end(), more.begin(), more.end());
    AccountsChanged(ids);
}

// For each id, the accounts file decides. If the account is found and active, the window adds it
// when it lacks it, or renames it everywhere when it has it. Otherwise the schedule drops it, and
// so does the window if it held it. Example: an account deactivated in its properties is found but
// inactive. It leaves the schedule, the tree, the status tabs and Checks, but its counts stay
// because exists is true.
void TfrmMain::AccountsChanged(const std::vector<std::int32_t>& ids)
{
    if (ids.empty())
        return;
    TBusyCursor busy;
    {
        TAccountsFile accounts;
        for (std::int32_t id : ids) {
            TAccountRecord account;
            const bool exists = accounts.FindById(account, id);
            TAccountInfo* info = MessageViews->Accounts().Find(id);
            if (exists && account.Active) {
                if (!info) {
                    MessageViews->AddAccount(id, account.AccountName);
                    Form->pgctrCheckStatus->AddAccount(id, account.AccountName);
                    Checks->AddAccount(id);
                } else {
                    info->Name = account.AccountName;
                    Form->tvwAccountView->RenameBranch(id, account.AccountName);
                    MessageViews->UpdateCaptions(id);
                    Form->pgctrCheckStatus->RenameAccount(id, account.AccountName);
                }
                ScheduleTimer->Schedule().SetAccount(account);
                continue;
            }
            ScheduleTimer->Schedule().RemoveAccount(id);
            if (!info)
                continue;
            // The selection moves to node 0 before the branch under it is removed.
            if (id == Form->tvwAccountView->SelectedAccount())
                Form->tvwAccountView->SelectNodeIndex(0);
            // A deactivated account keeps its counts for when it comes back.
            MessageViews->RemoveAccount(id, exists);
            Form->pgctrCheckStatus->RemoveAccount(id);
            Checks->RemoveAccount(id);
        }
    }
    AccountListChanged();
}

// The check-account menus are rebuilt from the accounts the views hold now, after AccountsChanged.
// The message list is refilled only while the all-accounts node is selected.
void TfrmMain::AccountListChanged()
{
    std::vector<std::pair<std::int32_t, std::string>> active;
    for (std::int32_t id : MessageViews->Accounts().Ids())
        active.emplace_back(id, MessageViews->Accounts().Find(id)->Name);
    Commands->SetCheckAccounts(active);
    if (Form->tvwAccountView->SelectedAccount() == TAccountMap::kAllAccounts)
        MessageViews->FillMessageList();
    UpdateCountsPanel();
    UpdateCommands();
    ReevaluateTimer();
}
