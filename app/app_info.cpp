/*
 * Keeps the program's identity and folders in one process-wide value: SetUpAppInfo replaces it and
 * AppInfo hands it out by reference. Until SetUpAppInfo runs, the value is default-built, with
 * empty strings and version 0.0.0.
 */
#include "app/app_info.h"

#include <filesystem>

namespace {

TAppInfo gAppInfo;

} // namespace

TAppInfo::TAppInfo(const std::string& exePath, const std::string& homeFolder)
    : ExeName(exePath), Folder(homeFolder), CompanyName("Quorvix"), ProductName("Quorvix"),
      VersionMajor(QUORVIX_VERSION_MAJOR), VersionMinor(QUORVIX_VERSION_MINOR),
      VersionRelease(QUORVIX_VERSION_RELEASE)
{
    // For "/opt/x/app" the folder is "/opt/x", kept as "/opt/x/". A bare name has no parent, so it
    // becomes "/".
    ExeFolder = std::filesystem::path(exePath).parent_path().string();
    if (ExeFolder.empty() || ExeFolder.back() != '/')
        ExeFolder += '/';
    // An empty home stays empty, so paths built on it stay relative.
    if (!Folder.empty() && Folder.back() != '/')
        Folder += '/';
}

const TAppInfo& AppInfo()
{
    return gAppInfo;
}

void SetUpAppInfo(const std::string& exePath, const std::string& homeFolder)
{
    gAppInfo = TAppInfo(exePath, homeFolder);
}
