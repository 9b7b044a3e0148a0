#pragma once
#include "import/import_accounts.h"

class TMozillaPrefs;

// The POP3 accounts of Thunderbird's profiles: every profile that profiles.ini lists,
// each with the accounts of its prefs.js in the account manager's order. An account
// brings its server, port, user name and socket type (any secure type sets the
// secure-connection flag), the address and name of its first identity, and that
// identity's SMTP server. Passwords are never included.
class TImportAccountsFromThunderbird : public TImportAccounts {
public:
    // source: the folder that holds profiles.ini; empty for ~/.thunderbird.
    int Collect(const std::string& source, std::vector<TAccountRecord>& accounts, bool& passwordsIncluded) override;
    bool NeedsFile() const override { return false; }

private:
    void CollectProfile(const TMozillaPrefs& prefs, std::vector<TAccountRecord>& accounts);
    // False when the account is not one to offer.
    bool ReadAccount(const TMozillaPrefs& prefs, const std::string& key, TAccountRecord& account);
    void ReadSmtpServer(const TMozillaPrefs& prefs, const std::string& key, TAccountRecord& account);
};

// The folders of the profiles that profiles.ini in source lists (empty: ~/.thunderbird),
// in its order.
std::vector<std::string> ThunderbirdProfileFolders(const std::string& source);
