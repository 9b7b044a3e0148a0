/*
 * Reads and writes the start-up password through the accounts file. Without that file, Get returns
 * empty and Set returns false.
 */
#include "storage/program_password.h"

#include "app/global_names.h"
#include "app/utilities.h"
#include "storage/accounts_file.h"

TProgramPassword::TProgramPassword() : AccountsFileName(AccountsFilePath()) {}

std::string TProgramPassword::Get() const
{
    if (!FileExists(AccountsFileName))
        return std::string();
    return TAccountsFile().ReadProgramPassword();
}

bool TProgramPassword::Set(const std::string& password) const
{
    if (!FileExists(AccountsFileName))
        return false;
    TAccountsFile accounts;
    accounts.WriteProgramPassword(password);
    // Success is judged only by the stream state after the write.
    return accounts.Stream.Good();
}
