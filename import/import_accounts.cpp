/*
 * Shared steps of the account importers: ImportAll runs the subclass's Collect, passes each
 * account to AddAccount and flushes the accounts file once at the end.
 */
#include "import/import_accounts.h"

int TImportAccounts::ImportAll(const std::string& source, bool& passwordsIncluded)
{
    std::vector<TAccountRecord> accounts;
    Collect(source, accounts, passwordsIncluded);
    int added = 0;
    for (auto& account : accounts)
        if (AddAccount(account))
            ++added;
    Flush();
    return added;
}

bool TImportAccounts::AddAccount(TAccountRecord& account)
{
    std::string name = Accounts.UniqueAccountName(account.AccountName);
    if (name.empty())
        return false;
    account.AccountName = name;
    return Accounts.AddAccount(account);
}

bool TImportAccounts::FitsRequired(const std::string& text, int fieldSize)
{
    return !text.empty() && Fits(text, fieldSize);
}

bool TImportAccounts::Fits(const std::string& text, int fieldSize)
{
    // Strictly shorter: with a field size of 64, a 63-character text fits and a 64-character one
    // does not.
    return text.size() < static_cast<std::size_t>(fieldSize);
}

bool TImportAccounts::IsNewAccount(const std::string& host, const std::string& user)
{
    std::int32_t id;
    return !Accounts.FindIdByServerAndUser(host, user, id);
}
