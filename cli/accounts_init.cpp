// What a new home needs of the accounts: the accounts file, whose existence also marks
// the first use as done.
#include "cli/cli_command.h"

#include "app/global_names.h"
#include "app/utilities.h"
#include "storage/accounts_file.h"

namespace {

bool CreateAccountsFile(std::string& error)
{
    if (FileExists(AccountsFilePath()))
        return true;
    {
        TAccountsFile accounts; // opening a missing file creates it
    }
    if (FileExists(AccountsFilePath()))
        return true;
    error = "cannot create " + AccountsFilePath();
    return false;
}

TCliInitStep gAccountsStep(10, CreateAccountsFile);

} // namespace
