#pragma once
#include <string>

// Fixed names of folders and files, relative to the home (AppInfo().Folder), and the
// full paths built from them.

inline constexpr char kDataFolder[] = "Data/";
inline constexpr char kMailFolder[] = "Data/Mail/";
inline constexpr char kAttachmentsFolder[] = "Data/Mail/Attachments/";
inline constexpr char kComplaintsFolder[] = "Data/Complaints/";
inline constexpr char kSoundsFolder[] = "Sounds/";
inline constexpr char kUpdatesFolder[] = "Updates/";

inline constexpr char kProgramsFileName[] = "Programs.dat";
inline constexpr char kDefaultAccountPropertiesFileName[] = "DefaultAccountProperties.dat";
inline constexpr char kAccountsFileName[] = "Accounts.dat";
inline constexpr char kFiltersFileName[] = "Filters.dat";
inline constexpr char kUserFiltersFileName[] = "Filters.usr";
inline constexpr char kFiltersBackupFileName[] = "Filters.bak";
inline constexpr char kFriendsBackupFileName[] = "Friends.bak";
inline constexpr char kCountriesFileName[] = "Countries.dat";
inline constexpr char kHtmlFormatFileName[] = "HtmlFormatMail.txt";
inline constexpr char kSettingsFileName[] = "Quorvix.ini";
inline constexpr char kLearnedFilterFileName[] = "Learned.dat";
// The registry in the .reg export format, read by the importers.
inline constexpr char kRegistryFileName[] = "Registry.reg";
inline constexpr char kTemplateExtension[] = ".txt";
inline constexpr char kTroubleShootingLogName[] = "TroubleShooting.log";
inline constexpr char kFiltersModuleName[] = "Filters.so";

inline constexpr char kStandardErrorMessageTemplate[] = "Standard error message.txt";
inline constexpr char kStandardUserComplaintTemplate[] = "Standard user complaint.txt";
inline constexpr char kStandardAdminComplaintTemplate[] = "Standard administrator complaint.txt";

// Pages on the update server, joined to its base URL.
inline constexpr char kFaqPage[] = "faq.htm";
inline constexpr char kLatestVersionInfoPath[] = "update/luinfo.txt";
inline constexpr char kSoftUpdateInfoPath[] = "update/suinfo.txt";
inline constexpr char kFilterUpdateInfoPath[] = "update/fduinfo.txt";
inline constexpr char kUpdatePath[] = "update/";
inline constexpr char kFiltersModuleDownloadPath[] = "update/filtersdll.dat";

// Full paths under the home.
std::string HomePath(const std::string& relative);
std::string DataFilePath(const std::string& name); // in Data/
std::string AccountsFilePath();
std::string ProgramsFilePath();
std::string DefaultAccountPropertiesFilePath();
std::string FiltersFilePath();
std::string CountriesFilePath();
std::string SettingsFilePath();
std::string LearnedFilterFilePath();
std::string InboxFilePath(int accountId);
std::string UidlFilePath(int accountId);
std::string TroubleShootingLogPath();
// The module: the home's copy when present, else the one beside the executable.
std::string FiltersModulePath();
