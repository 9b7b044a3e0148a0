/*
 * Builds full paths by putting the home folder from AppInfo in front of the fixed relative names.
 * Every path therefore depends on SetUpAppInfo having run first and on Folder ending in '/'.
 */
#include "app/global_names.h"

#include "app/app_info.h"

#include <filesystem>

std::string HomePath(const std::string& relative)
{
    return AppInfo().Folder + relative;
}

std::string DataFilePath(const std::string& name)
{
    return HomePath(std::string(kDataFolder) + name);
}

std::string AccountsFilePath() { return DataFilePath(kAccountsFileName); }
std::string ProgramsFilePath() { return DataFilePath(kProgramsFileName); }
std::string DefaultAccountPropertiesFilePath() { return DataFilePath(kDefaultAccountPropertiesFileName); }
std::string FiltersFilePath() { return DataFilePath(kFiltersFileName); }
std::string CountriesFilePath() { return DataFilePath(kCountriesFileName); }
std::string SettingsFilePath() { return DataFilePath(kSettingsFileName); }
std::string LearnedFilterFilePath() { return DataFilePath(kLearnedFilterFileName); }

// Each account has its own file. For example, account 3 gives Data/Mail/Inbox3.dat under the home.
std::string InboxFilePath(int accountId)
{
    return HomePath(std::string(kMailFolder) + "Inbox" + std::to_string(accountId) + ".dat");
}

std::string UidlFilePath(int accountId)
{
    return HomePath(std::string(kMailFolder) + "Uidl" + std::to_string(accountId) + ".dat");
}

std::string TroubleShootingLogPath()
{
    return HomePath(kTroubleShootingLogName);
}

std::string FiltersModulePath()
{
    std::string home = HomePath(kFiltersModuleName);
    std::error_code ec;
    // A module in the home takes precedence. If exists reports an error, the module counts as
    // absent and the one beside the executable is used.
    if (std::filesystem::exists(home, ec))
        return home;
    return AppInfo().ExeFolder + kFiltersModuleName;
}
