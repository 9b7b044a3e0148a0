#pragma once
#include "checking/check_account_paras.h"
#include "filtering/filter_evaluation.h"
#include "filtering/filters_file.h"
#include "storage/accounts_file.h"

#include <cstdint>
#include <map>
#include <string>

class TInboxFile;

// One run of the rules over stored messages: the settings are read once, so that every
// message of the run is judged alike, and the kills it decides are gathered per account.
class TApplyFilterContext {
public:
    // On the killed folder nothing is killed again: kill rules only mark spam.
    explicit TApplyFilterContext(bool killedFolder);

    // What a stored message became.
    struct TApplied {
        std::int64_t Position = -1; // where its record is now; -1 when it could not be read
        std::uint16_t Flags = 0;
        std::string Reason;
    };

    // Classifies the message at the position again, counts the deciding rule's hit,
    // stores the reason and the mark (friend, suspicious or spam in place of the old
    // ones) and, for a kill, adds it to the account's request with the record's new
    // position.
    TApplied Apply(TInboxFile& inbox, std::int64_t position);

    // The kill requests by account, for the scheduler.
    const std::map<std::int32_t, TCheckAccountParas>& Requests() const { return Kills; }

private:
    std::string AccountAddress(std::int32_t accountId);

    TFilterSettings Settings;
    TAccountsFile Accounts;
    TAccountRecord Account;
    TFiltersFile Filters;
    std::map<std::int32_t, TCheckAccountParas> Kills;
};
