/*
 * Checks the update server for a newer program, newer filter updates and a newer filter module,
 * and can run that check on a thread of its own. CheckForUpdates downloads two info files in turn
 * and fills the results from the first before it fetches the second. It compares their values with
 * the program's version, the filters file's update number and the installed or waiting module.
 * TCheckForUpdates calls it in run() and passes the outcome to its end handler once the thread has
 * finished.
 */
#include "updates/check_for_updates.h"

#include "app/app_info.h"
#include "app/global_names.h"
#include "app/utilities.h"
#include "filtering/filters_dll_proxy.h"
#include "filtering/filters_file.h"
#include "updates/download_to_file.h"
#include "updates/update_server.h"

#include <QTemporaryFile>

#include <algorithm>

namespace {

// Downloads a server file into a temporary file that is gone again on return.
bool DownloadInfoFile(const char* path, TUpdateInfoFile& info)
{
    // The temporary file only supplies a unique name. It is closed so that DownloadToFile can
    // truncate and write it, and QTemporaryFile removes it when it goes out of scope at return.
    QTemporaryFile temporary;
    if (!temporary.open())
        return false;
    std::string name = QFile::encodeName(temporary.fileName()).toStdString();
    temporary.close();
    // With no server address the URL is empty and has no http or https scheme, so DownloadToFile
    // refuses it and the check fails.
    return DownloadToFile(UpdateServerAddress(path), name) && info.Load(name);
}

// Only a strictly newer version counts; an equal version is not newer.
bool IsNewerThanProgram(const TProgramVersion& v)
{
    const TAppInfo& app = AppInfo();
    return CompareVersions(v.Major, v.Minor, v.Release, app.VersionMajor, app.VersionMinor, app.VersionRelease) > 0;
}

std::uint32_t InstalledModuleVersion()
{
    // A module already downloaded into the updates folder but not yet installed is the one
    // compared, so it is not reported as new again before a start installs it.
    std::string waiting = HomePath(std::string(kUpdatesFolder) + kFiltersModuleName);
    if (FileExists(waiting))
        return TFiltersDllProxy(waiting).ModuleVersion();
    return TFiltersDllProxy::Instance().ModuleVersion();
}

} // namespace

bool CheckForUpdates(TUpdateCheckResults& results)
{
    results = TUpdateCheckResults();
    TLatestUpdatesInfoFile latest;
    if (!DownloadInfoFile(kLatestVersionInfoPath, latest))
        return false;
    results.LatestSoftVersion = latest.LatestSoftVersion();
    results.NewSoftware = IsNewerThanProgram(results.LatestSoftVersion);
    results.ProgramTooOld = IsNewerThanProgram(latest.CanUpdateFiltersMinSoftVersion());
    results.LatestFiltersVersion = latest.LatestFiltersVersion();
    {
        TFiltersFile filters;
        // The built-in floor keeps the first offered update at 107 or higher: update number 110 in
        // the file gives 111, and 50 gives 107. The braces close the filters file before the
        // second download.
        results.NextUpdateNumber = std::max(filters.UpdateNumber(), kLastBuiltInUpdateNumber) + 1;
    }
    // With LatestFiltersVersion 110 and NextUpdateNumber 107, updates 107 to 110 are available. A
    // missing key gives 0, so nothing is available.
    results.FiltersAvailable = results.LatestFiltersVersion >= results.NextUpdateNumber;

    TFiltersDllUpdatesInfoFile module;
    if (!DownloadInfoFile(kFilterUpdateInfoPath, module))
        return false;
    results.LatestModuleVersion = module.LatestFiltersDllDate();
    results.NewModule = InstalledModuleVersion() < results.LatestModuleVersion;
    // ProgramTooOld ends up as an OR of both minimum versions; the module's minimum is read only
    // when the filters' minimum has not already set it.
    if (!results.ProgramTooOld)
        results.ProgramTooOld = IsNewerThanProgram(module.CanUpdateFiltersDllMinSoftVersion());
    return true;
}

bool DownloadSoftUpdatesInfo(TSoftUpdatesInfoFile& info)
{
    return DownloadInfoFile(kSoftUpdateInfoPath, info);
}

TCheckForUpdates::TCheckForUpdates(TEndHandler endHandler) : EndHandler(std::move(endHandler))
{
    // finished is delivered on the creating thread, so the handler runs there and reads Success
    // and Results only after run() has returned. deleteLater frees the object once control is back
    // in that thread's event loop.
    connect(this, &QThread::finished, this, [this] {
        EndHandler(Success, Results);
        deleteLater();
    });
}

void TCheckForUpdates::run()
{
    // An exception leaving a thread ends the process; the check has simply failed (a
    // filters file that cannot be opened throws ECannotOpenFile).
    try {
        Success = CheckForUpdates(Results);
    } catch (...) {
        Success = false;
    }
}
