#pragma once
#include "import/import_accounts.h"

class TRegistry;

// The POP3 accounts of the system's Internet mail client: the subkeys of
// "Software\Microsoft\Internet Account Manager\Accounts" under the current user, read
// from a registry file (the home's Data/Registry.reg when the source is empty).
// Passwords are never included.
class TImportAccountsFromInternetAccount : public TImportAccounts {
public:
    static constexpr char kAccountsKey[] = "Software\\Microsoft\\Internet Account Manager\\Accounts";

    int Collect(const std::string& source, std::vector<TAccountRecord>& accounts, bool& passwordsIncluded) override;
    bool NeedsFile() const override { return false; }

private:
    // False when the subkey does not make an account to offer.
    bool ReadAccount(const TRegistry& registry, const std::string& key, TAccountRecord& account);
};
