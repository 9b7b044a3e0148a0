/*
 * Builds accounts from a registry file, one candidate per subkey under the accounts key. Collect
 * opens the registry and hands each subkey path to ReadAccount, which reads values through
 * TKeyValues. That helper records a wrong-typed value in Failed instead of stopping. ReadAccount
 * checks the flag both before it fills the account and at the end.
 */
#include "import/import_accounts_from_internet_account.h"

#include "app/global_names.h"
#include "platform/registry.h"

namespace {

// The values of one subkey. A value of the wrong type is an error of the registry,
// after which the subkey is skipped.
class TKeyValues {
public:
    TKeyValues(const TRegistry& registry, const std::string& key) : Registry(registry), Key(key) {}

    // A missing value reads as empty.
    std::string String(const char* name)
    {
        std::string text;
        const TRegistryValue* value = Registry.FindValue(TRegistryRoot::CurrentUser, Key, name);
        // Only a value that exists but does not read as a string sets Failed; a missing one just
        // stays empty.
        if (value && !value->ReadString(text))
            Failed = true;
        return text;
    }
    // False when the value is missing.
    bool Integer(const char* name, std::int32_t& number)
    {
        const TRegistryValue* value = Registry.FindValue(TRegistryRoot::CurrentUser, Key, name);
        // A missing value leaves number untouched, which lets the optional reads below keep the
        // defaults already in the account.
        if (!value)
            return false;
        if (value->ReadInteger(number))
            return true;
        Failed = true;
        return false;
    }
    bool Bool(const char* name, bool& flag)
    {
        std::int32_t number;
        if (!Integer(name, number))
            return false;
        flag = number != 0;
        return true;
    }

    bool Failed = false;

private:
    const TRegistry& Registry;
    std::string Key;
};

// "SMTP Use Sicily": SMTP authentication with the POP3 login, or with its own.
constexpr std::int32_t kSicilySameLogin = 2;
constexpr std::int32_t kSicilyOwnLogin = 3;
constexpr std::int32_t kDialUpConnection = 2;

} // namespace

int TImportAccountsFromInternetAccount::Collect(const std::string& source, std::vector<TAccountRecord>& accounts,
                                                bool& passwordsIncluded)
{
    accounts.clear();
    passwordsIncluded = false;
    TRegistry registry(source.empty() ? DataFilePath(kRegistryFileName) : source);
    for (const auto& name : registry.SubKeyNames(TRegistryRoot::CurrentUser, kAccountsKey)) {
        TAccountRecord account;
        // The subkey path is the accounts key, a backslash and the subkey name.
        if (ReadAccount(registry, std::string(kAccountsKey) + "\\" + name, account))
            accounts.push_back(account);
    }
    return static_cast<int>(accounts.size());
}

bool TImportAccountsFromInternetAccount::ReadAccount(const TRegistry& registry, const std::string& key,
                                                     TAccountRecord& account)
{
    TKeyValues values(registry, key);
    std::string name = values.String("Account Name");
    std::string host = values.String("POP3 Server");
    std::string user = values.String("POP3 User Name");
    std::string email = values.String("SMTP Email Address");
    // Failed is checked after the four required reads, so a wrong-typed value among them rejects
    // the subkey; IsNewAccount comes last and drops one whose server and user name are already in
    // the accounts file.
    if (values.Failed || !FitsRequired(name, TAccountRecord::kAccountNameSize) ||
        !FitsRequired(host, TAccountRecord::kHostSize) || !FitsRequired(user, TAccountRecord::kUserNameSize) ||
        !FitsRequired(email, TAccountRecord::kEmailAddressSize) || !IsNewAccount(host, user))
        return false;

    // Defaults go in first, so every optional value missing below leaves its default.
    account.InitFromDefaults();
    account.AccountName = name;
    account.IncomingHost = host;
    account.IncomingUserName = user;
    account.EmailAddress = email;

    std::int32_t number;
    if (values.Integer("Connection Type", number) && number == kDialUpConnection) {
        std::string entry = values.String("Connectoid");
        // An entry too long for its field keeps the default entry, yet the dial-up settings below
        // are still applied.
        if (Fits(entry, TGeneralAccountProperties::kDialUpTextSize))
            account.General.DialUpEntry = entry;
        account.OwnConnectionSettings = true;
        account.General.ConnectionType = 1;
        account.General.DialUpIfNotConnected = true;
        account.General.OwnDialUpCredentials = false;
    }
    values.Integer("POP3 Port", account.IncomingPort);
    values.Bool("POP3 Secure Connection", account.IncomingSecureConnection);
    bool skip;
    // Only a present value changes Active: a nonzero skip flag makes the account inactive.
    if (values.Bool("POP3 Skip Account", skip))
        account.Active = !skip;
    values.Integer("POP3 Timeout", account.General.Timeout);
    std::string displayName = values.String("SMTP Display Name");
    if (Fits(displayName, TAccountRecord::kRealNameSize))
        account.RealName = displayName;
    values.Integer("SMTP Port", account.OutgoingPort);
    values.Bool("SMTP Secure Connection", account.OutgoingSecureConnection);
    std::string smtpHost = values.String("SMTP Server");
    if (Fits(smtpHost, TAccountRecord::kHostSize))
        account.OutgoingHost = smtpHost;
    // Value 2 uses the POP3 login for SMTP and 3 its own login; any other value leaves
    // authentication at the default.
    if (values.Integer("SMTP Use Sicily", number) && (number == kSicilySameLogin || number == kSicilyOwnLogin)) {
        account.OutgoingServerRequiresAuthentication = 1;
        account.OutgoingSameAsIncoming = number == kSicilySameLogin;
    }
    std::string smtpUser = values.String("SMTP User Name");
    if (Fits(smtpUser, TAccountRecord::kUserNameSize))
        account.OutgoingUserName = smtpUser;
    // A wrong-typed optional value also rejects the subkey, even though the account was already
    // filled.
    return !values.Failed;
}
