// init and version.
#include "cli/cli_command.h"

#include "app/app_info.h"
#include "app/global_names.h"
#include "app/utilities.h"
#include "filtering/filters_dll_proxy.h"
#include "filtering/filters_file.h"

#include <cstdio>
#include <iostream>

namespace {

int RunInit(TCliArgs& args)
{
    if (!args.Parse({}, {}) || !args.Positional().empty())
        return Fail(kExitUsage, args.Error().empty() ? "usage: init" : args.Error());
    // The home was set up before the command ran, unless another instance holds it.
    if (!LockHome())
        return kExitHomeLocked;
    PrintLine(std::cout, AppInfo().Folder);
    return kExitOk;
}

int RunVersion(TCliArgs& args)
{
    if (!args.Parse({}, {}) || !args.Positional().empty())
        return Fail(kExitUsage, args.Error().empty() ? "usage: version" : args.Error());
    const TAppInfo& info = AppInfo();
    PrintFields(std::cout, {info.ProductName, VersionText(info.VersionMajor, info.VersionMinor, info.VersionRelease)});
    const TFiltersDllProxy& module = TFiltersDllProxy::Instance();
    if (module.ModuleVersion() != 0)
        PrintFields(std::cout, {"Filters", std::to_string(module.ModuleVersion()), DateText(module.ModuleDate())});
    else
        PrintFields(std::cout, {"Filters", "none"});
    // Read from the header alone: version takes no lock and must not open the file for use.
    std::uint32_t rules = 0;
    if (PeekFiltersVersion(FiltersFilePath(), rules) && rules != 0) {
        char number[16];
        std::snprintf(number, sizeof number, "%010u", static_cast<unsigned>(rules));
        PrintFields(std::cout, {"Rules", number, DateText(FiltersDateOfVersion(rules))});
    } else {
        PrintFields(std::cout, {"Rules", "none"});
    }
    return kExitOk;
}

TCliCommand gInit("init", RunInit);
TCliCommand gVersion("version", RunVersion);

} // namespace
