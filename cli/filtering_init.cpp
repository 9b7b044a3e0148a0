// What a new home needs of the filtering: the rule module and the standard templates.
#include "cli/cli_command.h"

#include "filtering/complaints_file.h"
#include "filtering/filters_dll_proxy.h"

namespace {

// A build without the module is no failure: the program runs without it.
bool InstallModule(std::string& error)
{
    if (TFiltersDllProxy::InstallShippedModule())
        return true;
    error = "cannot copy the rule module into the home";
    return false;
}

bool InstallTemplates(std::string& error)
{
    if (InstallStandardComplaintsFiles())
        return true;
    error = "cannot write the standard templates into Data/Complaints/";
    return false;
}

TCliInitStep gModuleStep(40, InstallModule);
TCliInitStep gTemplatesStep(41, InstallTemplates);

} // namespace
