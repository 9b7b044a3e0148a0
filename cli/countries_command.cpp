// countries list / block / unblock / action.
#include "cli/cli_command.h"

#include "filtering/countries_file.h"

#include <iostream>

namespace {

const char kUsage[] = "usage: countries list | countries block CODE | countries unblock CODE | countries action 1|2|3";

int RunCountries(TCliArgs& args)
{
    if (!args.Parse({}, {}))
        return Fail(kExitUsage, args.Error());
    const auto& p = args.Positional();
    // The verb must come with exactly the right number of words: "block" without a code, or "list
    // extra", is a usage error.
    const std::string verb = p.empty() ? "" : p[0];
    bool isList = verb == "list" && p.size() == 1;
    bool isBlock = (verb == "block" || verb == "unblock") && p.size() == 2;
    bool isAction = verb == "action" && p.size() == 2;
    if (!isList && !isBlock && !isAction)
        return Fail(kExitUsage, kUsage);
    // The action is compared as literal text, so "01" or "2 " is refused.
    if (isAction && p[1] != "1" && p[1] != "2" && p[1] != "3")
        return Fail(kExitUsage, "the country action is 1 (mark suspicious), 2 (mark spam) or 3 (kill)");
    if (isList) {
        // Listing opens the file only for reading and needs no lock.
        for (const TCountryInfo& c : TCountriesFile(TOpenFor::Reading).Countries())
            PrintFields(std::cout, {c.Code, c.Name, c.Blocked ? "1" : "0"});
        return kExitOk;
    }
    if (!LockHome())
        return kExitHomeLocked;
    TCountriesFile file;
    if (isAction) {
        // Safe to take the first character because the check above allowed only "1", "2" or "3";
        // '2' - '0' gives 2.
        file.SetCountryAction(p[1][0] - '0');
        return kExitOk;
    }
    // SetBlocked reports false for a code the file does not know, which becomes a usage error.
    if (!file.SetBlocked(p[1], verb == "block"))
        return Fail(kExitUsage, "unknown country code " + p[1]);
    return kExitOk;
}

TCliCommand gCountries("countries", RunCountries);

} // namespace
