// mail-programs detect.
#include "cli/cli_command.h"

#include "import/mail_program_search.h"

#include <iostream>

namespace {

const char kUsage[] = "usage: mail-programs detect [--add] [--set-default]";

// mailto PATH when the handler names a program; found NAME TARGET for each program not
// yet in the programs file; added ID NAME for each one added; default ID TARGET (or
// default none) when the default changed.
int RunMailPrograms(TCliArgs& args)
{
    if (!args.Parse({}, {"--add", "--set-default"}))
        return Fail(kExitUsage, args.Error());
    if (args.Positional().size() != 1 || args.Positional()[0] != "detect")
        return Fail(kExitUsage, kUsage);
    // Opening the programs file writes to it, so even detecting holds the home.
    if (!LockHome())
        return kExitHomeLocked;
    TMailProgramSearch search;
    bool defaultChanged = false;
    search.Search(args.Has("--add"), args.Has("--set-default"), defaultChanged);
    if (!search.MailtoProgramPath().empty())
        PrintFields(std::cout, {"mailto", search.MailtoProgramPath()});
    for (const auto& candidate : search.Candidates()) {
        PrintFields(std::cout, {"found", candidate.Name, candidate.Target});
        if (candidate.AddedId >= 0)
            PrintFields(std::cout, {"added", std::to_string(candidate.AddedId), candidate.Name});
    }
    if (defaultChanged && search.DefaultId() >= 0)
        PrintFields(std::cout, {"default", std::to_string(search.DefaultId()), search.MailtoProgramPath()});
    else if (defaultChanged)
        PrintFields(std::cout, {"default", "none"});
    return kExitOk;
}

TCliCommand gMailPrograms("mail-programs", RunMailPrograms);

} // namespace
