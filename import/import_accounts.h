#pragma once
#include "storage/account_record.h"
#include "storage/accounts_file.h"

#include <string>
#include <vector>

// Reads POP3 accounts that another mail client keeps and adds the chosen ones to the
// accounts file, which the importer holds open for its lifetime. Every source follows
// the same rules: an account needs a name, a server, a user name and an address that
// fit their fields; one whose server and user name (without regard to case) belong to
// an account already present is not offered; passwords come only when the source has
// them.
class TImportAccounts {
public:
    TImportAccounts() = default;
    virtual ~TImportAccounts() = default;
    TImportAccounts(const TImportAccounts&) = delete;
    TImportAccounts& operator=(const TImportAccounts&) = delete;

    // Collect, then add every collected account; the number added.
    virtual int ImportAll(const std::string& source, bool& passwordsIncluded);
    // The new accounts of the source, in its order, each starting from the account
    // defaults; their number.
    virtual int Collect(const std::string& source, std::vector<TAccountRecord>& accounts,
                        bool& passwordsIncluded) = 0;
    // Whether the user has to name the source file.
    virtual bool NeedsFile() const = 0;

    // Appends a collected account under a name made unique by the accounts file's rule
    // (account.AccountName becomes that name); false when no name is free or the
    // account is already present. Never changes an existing account.
    bool AddAccount(TAccountRecord& account);
    // After the last AddAccount.
    void Flush() { Accounts.Flush(); }

protected:
    // A required text: present, not empty and shorter than its field.
    static bool FitsRequired(const std::string& text, int fieldSize);
    // A text that fits its field.
    static bool Fits(const std::string& text, int fieldSize);
    // Whether the server and user name belong to no account of the file.
    bool IsNewAccount(const std::string& host, const std::string& user);

    TAccountsFile Accounts;
};
