// check [--watch] [ACCOUNT...]: checks the named accounts, or every active one, at once or
// on their schedule.
#include "cli/cli_check_run.h"
#include "cli/cli_command.h"

#include "storage/accounts_file.h"

namespace {

const char kUsage[] = "usage: check [--watch] [ACCOUNT...]";

// With no names, collects every active account's id. Otherwise each name must be found, and the
// first unknown one is reported and ends the search.
bool AccountIds(const std::vector<std::string>& names, std::vector<std::int32_t>& ids)
{
    TAccountsFile accounts;
    if (names.empty()) {
        for (const TAccountRecord& account : accounts.ReadAccounts())
            if (account.Active)
                ids.push_back(account.Id);
        return true;
    }
    for (const std::string& name : names) {
        std::int32_t id;
        if (!accounts.FindIdByName(name, id)) {
            Fail(kExitUsage, "no account named " + name);
            return false;
        }
        ids.push_back(id);
    }
    return true;
}

int RunCheck(TCliArgs& args)
{
    // Only --watch is accepted as a flag; everything else is taken as account names.
    if (!args.Parse({}, {"--watch"}))
        return Fail(kExitUsage, args.Error().empty() ? kUsage : args.Error());
    // The home is locked before the accounts file is read.
    if (!LockHome())
        return kExitHomeLocked;
    // A plain check of all accounts goes to RunCheckAll rather than by ids, while --watch without
    // names watches the active accounts.
    if (args.Positional().empty() && !args.Has("--watch"))
        return RunCheckAll();
    std::vector<std::int32_t> ids;
    if (!AccountIds(args.Positional(), ids))
        return kExitUsage;
    if (args.Has("--watch"))
        return WatchAccounts(ids);

    std::vector<TCheckAccountParas> requests;
    for (std::int32_t id : ids)
        requests.emplace_back(id, true, false);
    return RunCheckRequests(requests);
}

TCliCommand gCheck("check", RunCheck);

} // namespace
