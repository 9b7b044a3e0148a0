/*
 * Prepares the home directory at start-up by running each setup step in a fixed order. It returns
 * whether this is the first use. A resource that cannot be installed stops the run with
 * ECannotOpenFile, which names the path that failed. Files that are already present are handled by
 * the installers, not here.
 */
#include "filtering/home_setup.h"

#include "app/cannot_open_file.h"
#include "app/folders.h"
#include "app/global_names.h"
#include "app/open_with_retry.h"
#include "app/settings.h"
#include "app/shipped_resource.h"
#include "app/utilities.h"
#include "filtering/complaints_file.h"
#include "filtering/countries_file.h"
#include "filtering/filters_dll_proxy.h"
#include "storage/accounts_file.h"
#include "storage/password_moves.h"

#include <cerrno>
#include <string>
#include <string_view>

namespace {

constexpr std::string_view kShippedSounds = "Sounds/";

bool InstallShippedSounds()
{
    // Each shipped name loses its "Sounds/" prefix, so "Sounds/a.wav" goes to the sounds folder as
    // "a.wav". The first failure stops the loop.
    for (const std::string& name : ShippedResourceNames(kShippedSounds))
        if (!InstallShippedResource(name, HomePath(kSoundsFolder) + name.substr(kShippedSounds.size())))
            return false;
    return true;
}

} // namespace

bool PrepareHome()
{
    CreateFolders();
    InstallWaitingFiltersModule();
    LoadPasswordSettings();
    TSettings settings; // writes the file's version section when new

    // This must be tested before TAccountsFile is constructed, because constructing it creates the
    // file.
    const bool firstUse = !FileExists(AccountsFilePath());
    if (firstUse) {
        TAccountsFile accounts; // opening a missing file creates it
    }
    MovePasswordsToTheirPlace();

    const std::string htmlFormat = DataFilePath(kHtmlFormatFileName);
    if (!InstallShippedResource(kHtmlFormatFileName, htmlFormat))
        throw ECannotOpenFile(htmlFormat);
    InstallShippedCountries();
    if (!InstallStandardComplaintsFiles())
        throw ECannotOpenFile(HomePath(kComplaintsFolder));
    if (!InstallShippedSounds())
        throw ECannotOpenFile(HomePath(kSoundsFolder));

    // A build without the module is no failure: the program runs without it.
    errno = 0;
    // errno was cleared just before, so on failure LastingOpenFailure sees only what this install
    // set.
    if (!TFiltersDllProxy::InstallShippedModule()) {
        const std::string module = HomePath(kFiltersModuleName);
        throw ECannotOpenFile(module, LastingOpenFailure(module, errno));
    }
    return firstUse;
}
