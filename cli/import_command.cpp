// import accounts / import friends.
#include "cli/cli_command.h"

#include "app/global_names.h"
#include "app/string_table.h"
#include "import/import_accounts_from_internet_account.h"
#include "import/import_accounts_from_thunderbird.h"
#include "import/import_addresses_from_backup_file.h"
#include "import/import_addresses_from_csv_file.h"
#include "import/import_addresses_from_txt_file.h"
#include "import/import_addresses_from_vcard.h"
#include "import/import_addresses_from_wab_file.h"

#include <filesystem>
#include <iostream>
#include <memory>
#include <set>

namespace {

const char kUsage[] = "usage: import accounts [--from registry|thunderbird] [FILE] | "
                      "import friends --from wab|csv|txt|vcard|backup FILE";

std::unique_ptr<TImportAccounts> AccountImporter(const std::string& from)
{
    if (from == "thunderbird")
        return std::make_unique<TImportAccountsFromThunderbird>();
    return std::make_unique<TImportAccountsFromInternetAccount>();
}

std::unique_ptr<TImportAddresses> AddressImporter(const std::string& from)
{
    if (from == "wab")
        return std::make_unique<TImportAddressesFromWABFile>();
    if (from == "csv")
        return std::make_unique<TImportAddressesFromCSVFile>();
    if (from == "txt")
        return std::make_unique<TImportAddressesFromTXTFile>();
    if (from == "vcard")
        return std::make_unique<TImportAddressesFromVCard>();
    return std::make_unique<TImportAddressesFromBackupFile>();
}

// Before any file is opened: a named source must exist; then the home is held for the
// import.
int CheckSourceAndHome(const std::string& source)
{
    std::error_code ec;
    if (!source.empty() && !std::filesystem::exists(source, ec))
        return Fail(kExitUsage, "no such file or folder: " + source);
    return LockHome() ? kExitOk : kExitHomeLocked;
}

// Each account found: found NAME HOST PORT USER EMAIL ACTIVE; each one added: added ID NAME.
int RunAccounts(const std::string& from, const std::string& source)
{
    if (from != "registry" && from != "thunderbird")
        return Fail(kExitUsage, kUsage);
    if (int refused = CheckSourceAndHome(source); refused != kExitOk)
        return refused;
    // The importer opens the accounts file, so it is made only once the home is held.
    auto importer = AccountImporter(from);
    std::vector<TAccountRecord> accounts;
    bool passwordsIncluded;
    importer->Collect(source, accounts, passwordsIncluded);
    if (accounts.empty()) {
        PrintFields(std::cout, {"=", LoadNamedText("ImportNoAccountsFound")});
        return kExitOk;
    }
    for (const auto& a : accounts)
        PrintFields(std::cout, {"found", a.AccountName, a.IncomingHost, std::to_string(a.IncomingPort),
                                a.IncomingUserName, a.EmailAddress, a.Active ? "1" : "0"});
    for (auto& a : accounts)
        if (importer->AddAccount(a))
            PrintFields(std::cout, {"added", std::to_string(a.Id), a.AccountName});
    importer->Flush();
    return kExitOk;
}

// Each new friend: added ADDRESS; then the wizard's result text after "=".
int RunFriends(const std::string& from, const std::string& source)
{
    const std::set<std::string> sources = {"wab", "csv", "txt", "vcard", "backup"};
    // Only the friends backup has a file of its own.
    if (!sources.count(from) || (source.empty() && from != "backup"))
        return Fail(kExitUsage, kUsage);
    if (int refused = CheckSourceAndHome(source); refused != kExitOk)
        return refused;
    // The importer opens the filters file, so it is made only once the home is held.
    auto importer = AddressImporter(from);
    int count = importer->Import(source, true);
    for (const auto& address : importer->NewAddresses())
        PrintFields(std::cout, {"added", address});
    importer.reset();
    if (count > 0) {
        // As the friends manager does after an import that added friends.
        TFiltersFile().OrderedRewrite(true);
        PrintFields(std::cout, {"=", FormatText(LoadNamedText("ImportFriendsAdded"), {std::to_string(count)})});
    } else {
        PrintFields(std::cout, {"=", LoadNamedText("ImportNoFriendsFound")});
    }
    return kExitOk;
}

int RunImport(TCliArgs& args)
{
    if (!args.Parse({"--from"}, {}))
        return Fail(kExitUsage, args.Error());
    const auto& p = args.Positional();
    if (p.empty() || p.size() > 2)
        return Fail(kExitUsage, kUsage);
    const std::string source = p.size() == 2 ? p[1] : std::string();
    if (p[0] == "accounts")
        return RunAccounts(args.Value("--from", "registry"), source);
    if (p[0] == "friends")
        return RunFriends(args.Value("--from"), source);
    return Fail(kExitUsage, kUsage);
}

TCliCommand gImport("import", RunImport);

} // namespace
