/*
 * Shared bookkeeping for the address importers: StartRun clears the run's lists, and Take checks
 * one address against them and against the filters file before recording it.
 */
#include "import/import_addresses.h"

#include "app/utilities.h"
#include "platform/mbcs.h"

void TImportAddresses::StartRun()
{
    Found.clear();
    FoundLowerCase.clear();
}

bool TImportAddresses::Take(const std::string& address, bool add)
{
    // A longer address would be cut to the field and then never match itself again.
    if (!IsValidEmailAddress(address) || address.size() > TGeneralFilterRecord::kMaxOperandLength)
        return false;
    TFilterRecord record;
    record.Filter.FilterType = kFriendAddress;
    record.Filter.ConditionType = kEquals;
    record.Filter.Condition = address;
    record.Filter.ConditionExtInfo = 0;
    record.Filter.ActionType = kAcceptAction;
    if (FoundLowerCase.count(AnsiLowerCase(address)) > 0 || Filters.FindSimilar(record.Filter) >= 0)
        return false;
    if (add)
        Filters.Append(record);
    Found.push_back(address);
    FoundLowerCase.insert(AnsiLowerCase(address));
    return true;
}
