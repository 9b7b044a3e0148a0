/*
 * Reads every account and both proxy passwords and rewrites only those stored somewhere other than
 * PasswordPlace. Each rewrite goes through ReplaceById or a setter, whose write path decides the
 * new place.
 */
#include "storage/password_moves.h"

#include "app/password_store.h"
#include "app/settings.h"
#include "storage/accounts_file.h"

namespace {

bool Misplaced(const std::string& password, bool inKeyring)
{
    // When the keyring is the place, only a non-empty file password has to move; otherwise a
    // keyring password moves out unless the keyring is missing.
    if (PasswordPlace() == TPasswordPlace::Keyring)
        return !inKeyring && !password.empty();
    return inKeyring && !KeyringMissing();
}

} // namespace

void MovePasswordsToTheirPlace()
{
    TAccountsFile accounts;
    for (TAccountRecord& account : accounts.ReadAccounts())
        if (Misplaced(account.IncomingPassword, account.IncomingPasswordInKeyring)
            || Misplaced(account.OutgoingPassword, account.OutgoingPasswordInKeyring))
            accounts.ReplaceById(account, account.Id);

    TSettings settings;
    const std::string proxy = settings.ProxyPassword();
    if (Misplaced(proxy, settings.InKeyring("Proxy", "ProxyPassword")))
        settings.SetProxyPassword(proxy);
    const std::string mailProxy = settings.MailProxyPassword();
    if (Misplaced(mailProxy, settings.InKeyring("Proxy", "MailProxyPassword")))
        settings.SetMailProxyPassword(mailProxy);
}
