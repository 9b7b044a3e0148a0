// account add / list / remove / set-active.
#include "cli/cli_command.h"

#include "app/global_names.h"
#include "app/string_table.h"
#include "app/utilities.h"
#include "platform/codec.h"
#include "storage/accounts_file.h"

#include <cerrno>
#include <cstdlib>
#include <iostream>
#include <limits>

namespace {

const char kUsage[] =
    "usage: account add --name N --host H --user U [--port P] [--password-stdin] [--apop] [--tls] "
    "[--email E] [--real-name R] [--read-mode 0-3] [--lines L] [--max-kb K] [--timeout S] [--smtp-host H] "
    "[--smtp-port P] [--smtp-auth | --no-smtp-auth] [--smtp-user U --smtp-password-stdin] [--smtp-tls] "
    "[--inactive] | account list | account remove NAME | account set-active NAME on|off";

// The option as a number within [min, max]; fallback when the option is absent.
template <typename T>
bool NumberOption(const TCliArgs& args, const std::string& flag, long long min, long long max, T& value,
                  std::string& error)
{
    // An absent option leaves value untouched, so the caller's initial value serves as the
    // fallback.
    if (!args.Has(flag))
        return true;
    long long v;
    // Non-numeric and out-of-range text both get the same message, which names the allowed range.
    if (!ParseNumber(args.Value(flag), min, max, v)) {
        error = "invalid value for " + flag + " (" + std::to_string(min) + " to " + std::to_string(max) + ")";
        return false;
    }
    value = static_cast<T>(v);
    return true;
}

bool FitsField(const std::string& text, const std::string& what, int fieldSize, std::string& error)
{
    // fieldSize counts a terminating byte, so the text may take at most fieldSize - 1 bytes; a
    // 64-byte field holds 63.
    if (text.size() <= static_cast<std::size_t>(fieldSize - 1))
        return true;
    error = what + " is longer than " + std::to_string(fieldSize - 1) + " bytes";
    return false;
}

// The option in the code page, when it fits a field of fieldSize bytes.
bool TextOption(const TCliArgs& args, const std::string& flag, int fieldSize, std::string& text, std::string& error)
{
    if (!args.Has(flag))
        return true;
    // Length is measured after conversion to the code page, because that form is what gets stored.
    text = Utf8ToCodePage(args.Value(flag));
    return FitsField(text, flag, fieldSize, error);
}

// Commands other than add need no files when the home has no accounts file yet.
bool HasAccountsFile()
{
    return FileExists(AccountsFilePath());
}

int RunAdd(TCliArgs& args)
{
    // No password flag: a command line is readable by every local user.
    const std::set<std::string> valueFlags = {"--name",    "--host",      "--user",      "--port",
                                              "--email",     "--real-name", "--read-mode",
                                              "--lines",    "--max-kb",    "--timeout",   "--smtp-host",
                                              "--smtp-port", "--smtp-user"};
    const std::set<std::string> switchFlags = {"--password-stdin", "--apop",      "--tls",
                                               "--smtp-auth",      "--no-smtp-auth", "--smtp-password-stdin",
                                               "--smtp-tls",       "--inactive"};
    if (!args.Parse(valueFlags, switchFlags))
        return Fail(kExitUsage, args.Error());
    // The only positional allowed is the verb itself. --smtp-auth and --no-smtp-auth exclude each
    // other, and an SMTP password from stdin needs --smtp-user.
    if (args.Positional().size() != 1 ||
        (args.Has("--smtp-auth") && args.Has("--no-smtp-auth")) ||
        (args.Has("--smtp-password-stdin") && !args.Has("--smtp-user")))
        return Fail(kExitUsage, kUsage);

    TAccountRecord account;
    std::string error;
    if (!TextOption(args, "--name", TAccountRecord::kAccountNameSize, account.AccountName, error) ||
        !TextOption(args, "--host", TAccountRecord::kHostSize, account.IncomingHost, error) ||
        !TextOption(args, "--user", TAccountRecord::kUserNameSize, account.IncomingUserName, error))
        return Fail(kExitUsage, error);
    // Name, host and user are all required, each with its own text from the message table.
    if (account.AccountName.empty())
        return Fail(kExitUsage, LoadMessageText(1008));
    if (account.IncomingHost.empty())
        return Fail(kExitUsage, LoadMessageText(1010));
    if (account.IncomingUserName.empty())
        return Fail(kExitUsage, LoadMessageText(1011));

    // The flags are checked before anything is read or written.
    std::string password, email, realName, smtpHost, smtpUser;
    // These are the default ports. The -1 values below mark numbers not given, which then keep the
    // record's defaults.
    std::int32_t port = 110, smtpPort = 25;
    std::int32_t lines = -1, maxKb = -1, timeout = -1;
    int readMode = -1;
    const long long intMax = std::numeric_limits<std::int32_t>::max();
    if (!TextOption(args, "--email", TAccountRecord::kEmailAddressSize, email, error) ||
        !TextOption(args, "--real-name", TAccountRecord::kRealNameSize, realName, error) ||
        !TextOption(args, "--smtp-host", TAccountRecord::kHostSize, smtpHost, error) ||
        !TextOption(args, "--smtp-user", TAccountRecord::kUserNameSize, smtpUser, error) ||
        !NumberOption(args, "--port", 1, 65535, port, error) ||
        !NumberOption(args, "--smtp-port", 1, 65535, smtpPort, error) ||
        !NumberOption(args, "--read-mode", 0, 3, readMode, error) ||
        !NumberOption(args, "--lines", 0, intMax, lines, error) ||
        !NumberOption(args, "--max-kb", 0, intMax, maxKb, error) ||
        !NumberOption(args, "--timeout", 1, intMax, timeout, error))
        return Fail(kExitUsage, error);
    std::string smtpPassword;
    // With both, the first line is the POP3 password and the second the SMTP one.
    if (args.Has("--password-stdin"))
        password = ReadInputLine();
    if (args.Has("--smtp-password-stdin"))
        smtpPassword = ReadInputLine();
    // An empty password fits, so leaving out --password-stdin stores an empty one.
    if (!FitsField(password, "the password", TAccountRecord::kPasswordSize, error) ||
        !FitsField(smtpPassword, "the SMTP password", TAccountRecord::kPasswordSize, error))
        return Fail(kExitUsage, error);

    // The home is locked only once every input has been read and checked, and before the accounts
    // file is opened for writing.
    if (!LockHome())
        return kExitHomeLocked;
    TAccountsFile accounts;
    std::int32_t id;
    // Duplicates are refused both by account name and by the pair of incoming host and user name.
    if (accounts.FindIdByName(account.AccountName, id))
        return Fail(kExitUsage, FormatText(LoadMessageText(1009), {account.AccountName}));
    if (accounts.FindIdByServerAndUser(account.IncomingHost, account.IncomingUserName, id))
        return Fail(kExitUsage,
                    FormatText(LoadMessageText(1104), {account.IncomingHost, account.IncomingUserName}));

    // InitFromDefaults resets the whole record, so the three names read earlier are saved here and
    // put back after it.
    const std::string name = account.AccountName, host = account.IncomingHost, user = account.IncomingUserName;
    account.InitFromDefaults();
    account.AccountName = name;
    account.IncomingHost = host;
    account.IncomingUserName = user;
    account.IncomingPort = port;
    account.IncomingPassword = password;
    account.IncomingUseSecurePasswordAuth = args.Has("--apop");
    account.IncomingSecureConnection = args.Has("--tls");
    account.EmailAddress = email;
    account.RealName = realName;
    account.OutgoingHost = smtpHost;
    account.OutgoingPort = smtpPort;
    account.OutgoingSecureConnection = args.Has("--smtp-tls");
    // Without either flag, the value set by InitFromDefaults stays.
    if (args.Has("--smtp-auth") || args.Has("--no-smtp-auth"))
        account.OutgoingServerRequiresAuthentication = args.Has("--smtp-auth") ? 1 : 0;
    // A separate SMTP user stops the incoming credentials from being reused. The SMTP password
    // stays empty unless --smtp-password-stdin was given.
    if (args.Has("--smtp-user")) {
        account.OutgoingSameAsIncoming = false;
        account.OutgoingUserName = smtpUser;
        account.OutgoingPassword = smtpPassword;
    }
    account.Active = !args.Has("--inactive");
    // Only numbers given on the command line replace the defaults; -1 means the flag was absent.
    if (readMode >= 0)
        account.General.ReadMode = static_cast<std::uint8_t>(readMode);
    if (lines >= 0)
        account.General.Lines = lines;
    if (maxKb >= 0)
        account.General.RetrieveAllInfoMaxKB = maxKb;
    if (timeout >= 0)
        account.General.Timeout = timeout;

    if (!accounts.AddAccount(account))
        return Fail(kExitFailed, "the account could not be added to " + accounts.FileName);
    // On success the account's Id is the command's only output.
    PrintLine(std::cout, std::to_string(account.Id));
    return kExitOk;
}

int RunList(TCliArgs& args)
{
    // list takes no flags and no names. With no accounts file it prints nothing and still
    // succeeds.
    if (!args.Parse({}, {}) || args.Positional().size() != 1)
        return Fail(kExitUsage, args.Error().empty() ? kUsage : args.Error());
    if (!HasAccountsFile())
        return kExitOk;
    // A read-only open: the list is shown while a check or the window holds the home.
    for (const TAccountRecord& account : TAccountsFile(TOpenFor::Reading).ReadAccounts())
        PrintFields(std::cout, {std::to_string(account.Id), account.AccountName, account.IncomingHost,
                                std::to_string(account.IncomingPort), account.IncomingUserName,
                                account.EmailAddress, account.Active ? "1" : "0"});
    return kExitOk;
}

// remove NAME and set-active NAME on|off: the named account, found without regard to case.
int RunChange(TCliArgs& args)
{
    if (!args.Parse({}, {}))
        return Fail(kExitUsage, args.Error());
    // p[0] is the verb itself, so remove needs two positionals and set-active three.
    const auto& p = args.Positional();
    const bool remove = p[0] == "remove";
    if (p.size() != (remove ? 2u : 3u) || (!remove && p[2] != "on" && p[2] != "off"))
        return Fail(kExitUsage, kUsage);
    // The name is converted to the code page before lookup, matching how names are stored.
    const std::string name = Utf8ToCodePage(p[1]);
    const std::string notFound = "no account named " + name;
    // Without an accounts file the name cannot exist, so nothing is created or locked.
    if (!HasAccountsFile())
        return Fail(kExitUsage, notFound);
    if (!LockHome())
        return kExitHomeLocked;
    TAccountsFile accounts;
    std::int32_t id;
    if (!accounts.FindIdByName(name, id))
        return Fail(kExitUsage, notFound);
    // "on" sets the account active and "off" inactive; a failed delete or update both give
    // kExitFailed.
    const bool done = remove ? accounts.DeleteAccount(id) : accounts.SetAccountActive(p[2] == "on", id);
    if (!done)
        return Fail(kExitFailed, "cannot write " + accounts.FileName);
    return kExitOk;
}

int RunAccount(TCliArgs& args)
{
    // The verb is read from the raw arguments before any parsing, so each subcommand parses its
    // own flags.
    const std::string verb = args.All().empty() ? std::string() : args.All()[0];
    if (verb == "add")
        return RunAdd(args);
    if (verb == "list")
        return RunList(args);
    if (verb == "remove" || verb == "set-active")
        return RunChange(args);
    return Fail(kExitUsage, kUsage);
}

// A global TCliCommand that ties the word "account" to RunAccount.
TCliCommand gAccount("account", RunAccount);

} // namespace
