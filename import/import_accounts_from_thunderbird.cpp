/*
 * Finds Thunderbird's profiles through profiles.ini and turns the POP3 accounts in each profile's
 * prefs.js into account records. Collect goes through the profile folders in order and
 * CollectProfile splits the account manager's list. ReadAccount follows each account to its server
 * and first identity, and ReadSmtpServer to that identity's SMTP server or the default one.
 * IsNewAccount consults only the accounts file, so the same server and user in two profiles are
 * both collected.
 */
#include "import/import_accounts_from_thunderbird.h"

#include "import/mozilla_prefs.h"

#include <SimpleIni.h>
#include <cstdlib>
#include <filesystem>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// Socket types of Thunderbird's servers.
constexpr std::int32_t kPlainSocket = 0;
constexpr std::int32_t kSslSocket = 3;
// SMTP authentication method "none".
constexpr std::int32_t kNoAuthentication = 1;
// Thunderbird's default for SMTP: a password.
constexpr std::int32_t kPasswordAuthentication = 3;

// The items of a comma-separated list, blanks trimmed.
std::vector<std::string> ListItems(const std::string& text)
{
    std::vector<std::string> items;
    std::stringstream list(text);
    for (std::string item; std::getline(list, item, ',');) {
        // Only spaces are trimmed, and an item that is empty or all spaces is dropped; for example
        // "account1, account2,," gives account1 and account2.
        std::size_t begin = item.find_first_not_of(' ');
        if (begin != std::string::npos)
            items.push_back(item.substr(begin, item.find_last_not_of(' ') + 1 - begin));
    }
    return items;
}

fs::path DefaultFolder()
{
    const char* home = std::getenv("HOME");
    // With HOME unset the path is the relative folder .thunderbird.
    return fs::path(home ? home : "") / ".thunderbird";
}

} // namespace

std::vector<std::string> ThunderbirdProfileFolders(const std::string& source)
{
    std::vector<std::string> folders;
    fs::path folder = source.empty() ? DefaultFolder() : fs::path(source);
    CSimpleIniA profiles;
    // A profiles.ini that cannot be loaded gives no profiles.
    if (profiles.LoadFile((folder / "profiles.ini").c_str()) < 0)
        return folders;
    // Profile0, Profile1, ... up to the first number missing, as Thunderbird reads them.
    for (int n = 0;; ++n) {
        const std::string section = "Profile" + std::to_string(n);
        const char* path = profiles.GetValue(section.c_str(), "Path", nullptr);
        if (!path)
            break;
        // Only IsRelative equal to 1 joins Path to the folder; any other value takes Path as it
        // stands.
        bool relative = std::string(profiles.GetValue(section.c_str(), "IsRelative", "")) == "1";
        folders.push_back((relative ? folder / path : fs::path(path)).string());
    }
    return folders;
}

int TImportAccountsFromThunderbird::Collect(const std::string& source, std::vector<TAccountRecord>& accounts,
                                            bool& passwordsIncluded)
{
    accounts.clear();
    passwordsIncluded = false;
    for (const std::string& profile : ThunderbirdProfileFolders(source))
        CollectProfile(TMozillaPrefs((fs::path(profile) / "prefs.js").string()), accounts);
    return static_cast<int>(accounts.size());
}

void TImportAccountsFromThunderbird::CollectProfile(const TMozillaPrefs& prefs, std::vector<TAccountRecord>& accounts)
{
    for (const auto& key : ListItems(prefs.Text("mail.accountmanager.accounts"))) {
        TAccountRecord account;
        if (ReadAccount(prefs, key, account))
            accounts.push_back(account);
    }
}

bool TImportAccountsFromThunderbird::ReadAccount(const TMozillaPrefs& prefs, const std::string& key,
                                                 TAccountRecord& account)
{
    const std::string server = "mail.server." + prefs.Text("mail.account." + key + ".server") + ".";
    // Only servers of type pop3 are offered; others are skipped before any field is checked.
    if (prefs.Text(server + "type") != "pop3")
        return false;
    std::vector<std::string> identities = ListItems(prefs.Text("mail.account." + key + ".identities"));
    const std::string identity = "mail.identity." + (identities.empty() ? std::string() : identities[0]) + ".";
    // A server renamed after it was set up keeps its first name in the key names.
    std::string host = prefs.Text(server + "realhostname", prefs.Text(server + "hostname"));
    std::string user = prefs.Text(server + "realuserName", prefs.Text(server + "userName"));
    std::string name = prefs.Text(server + "name");
    std::string email = prefs.Text(identity + "useremail");
    if (!FitsRequired(name, TAccountRecord::kAccountNameSize) || !FitsRequired(host, TAccountRecord::kHostSize) ||
        !FitsRequired(user, TAccountRecord::kUserNameSize) ||
        !FitsRequired(email, TAccountRecord::kEmailAddressSize) || !IsNewAccount(host, user))
        return false;

    account.InitFromDefaults();
    account.AccountName = name;
    account.IncomingHost = host;
    account.IncomingUserName = user;
    account.EmailAddress = email;
    std::int32_t socket = prefs.Integer(server + "socketType", kPlainSocket);
    account.IncomingSecureConnection = socket != kPlainSocket;
    // Only socket 3 changes the fallback port to 995; socket 2, for example, sets the secure flag
    // yet keeps the default port unless prefs name one.
    account.IncomingPort = prefs.Integer(server + "port", socket == kSslSocket ? 995 : account.IncomingPort);
    std::string realName = prefs.Text(identity + "fullName");
    if (Fits(realName, TAccountRecord::kRealNameSize))
        account.RealName = realName;
    // The identity's own SMTP server wins over the profile's default; when both are empty, the
    // outgoing settings keep their defaults.
    std::string smtp = prefs.Text(identity + "smtpServer", prefs.Text("mail.smtp.defaultserver"));
    if (!smtp.empty())
        ReadSmtpServer(prefs, "mail.smtpserver." + smtp + ".", account);
    return true;
}

void TImportAccountsFromThunderbird::ReadSmtpServer(const TMozillaPrefs& prefs, const std::string& key,
                                                    TAccountRecord& account)
{
    std::string host = prefs.Text(key + "hostname");
    if (Fits(host, TAccountRecord::kHostSize))
        account.OutgoingHost = host;
    std::int32_t socket = prefs.Integer(key + "try_ssl", kPlainSocket);
    account.OutgoingSecureConnection = socket != kPlainSocket;
    // Port 0 stands for the default port of the socket type.
    std::int32_t port = prefs.Integer(key + "port", 0);
    // Example: port 0 with try_ssl 3 gives 465, while port 0 with the plain socket keeps the
    // account's default port.
    if (port > 0)
        account.OutgoingPort = port;
    else if (socket == kSslSocket)
        account.OutgoingPort = 465;
    std::string user = prefs.Text(key + "username");
    // A missing authMethod counts as password authentication, so only an empty user name or method
    // 1 turns authentication off.
    if (user.empty() || prefs.Integer(key + "authMethod", kPasswordAuthentication) == kNoAuthentication) {
        account.OutgoingServerRequiresAuthentication = 0;
    } else if (Fits(user, TAccountRecord::kUserNameSize)) {
        account.OutgoingServerRequiresAuthentication = 1;
        // The comparison is case-sensitive; a matching name reuses the POP3 login and no separate
        // SMTP user name is stored.
        account.OutgoingSameAsIncoming = user == account.IncomingUserName;
        if (!account.OutgoingSameAsIncoming)
            account.OutgoingUserName = user;
    }
}
