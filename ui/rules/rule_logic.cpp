/*
 * Decides, without widgets, which controls a rule dialog's choices enable, keeps a range in number
 * order, and checks and writes a rule to the filters file. SaveCheck must run before WriteRule,
 * and its Editing and Position results are what WriteRule should be given, since an add can turn
 * into overwriting a similar rule.
 */
#include "ui/rules/rule_logic.h"

#include "filtering/filter_codes.h"
#include "filtering/filter_lists.h"
#include "filtering/filters_file.h"
#include "filtering/header_analysis.h"

#include <utility>

namespace {

bool IsRangeType(std::uint8_t type)
{
    return type == kPriorityFilter || type == kDateFilter || type == kSizeFilter;
}

bool TakesOperand(std::uint8_t condition)
{
    return condition != kUnset && ConditionNeedsOperand(condition);
}

bool IsText(std::uint8_t condition)
{
    return condition != kUnset && IsTextCondition(condition);
}

} // namespace

TRuleControls RuleControls(std::uint8_t type, std::uint8_t condition, std::uint8_t condition2,
                           std::uint8_t action, const std::string& headerName)
{
    TRuleControls c;
    if (IsRangeType(type)) {
        // For priority, date and size rules kBetween enables the from/to pair and never the single
        // operand.
        c.Range = condition == kBetween;
        c.Operand = !c.Range && TakesOperand(condition);
    } else {
        c.Operand = TakesOperand(condition);
    }
    // Sender rules enable case and wildcard when either the user-name or the domain condition is a
    // text condition.
    c.CaseAndWildcard = IsText(condition) || (type == kSenderFilter && IsText(condition2));
    c.AddressPartOnly = type == kHeaderFilter && IsText(condition) && CarriesDomains(headerName);
    c.ComplainTo = action == kComplainAndKillAction || action == kErrorAndKillAction;
    c.ErrorCaption = action == kErrorAndKillAction;
    // Kill anyway is offered for the kill action and for both recipient actions.
    c.KillAnyway = action == kKillAction || c.ComplainTo;
    return c;
}

void NormalisePriorityRange(std::uint8_t& from, std::uint8_t& to)
{
    // Uses the generic order: a from of 5 and a to of 2 become 2 and 5.
    NormaliseRange(from, to);
}

TSaveCheckResult SaveCheck(TFiltersFile& file, const TFilterRecord& record, bool editing, std::int64_t position,
                           bool askKillAnyway, const TSaveCheckPrompts& prompts)
{
    TSaveCheckResult result;
    result.Editing = editing;
    result.Position = position;
    const std::int64_t similar = file.FindSimilar(record.Filter);
    // When adding and a similar rule exists, Yes turns the add into editing that rule; No returns
    // with Passed false.
    if (similar >= 0 && !editing) {
        if (!prompts.Ask(1196))
            return result;
        result.Editing = true;
        result.Position = similar;
    } else if (similar >= 0 && similar != position) {
        prompts.Warn(1198);
        return result;
    }
    if (askKillAnyway && record.Filter.KillAnyway()) {
        // No question when the similar rule already had the attribute, so saving such a rule again
        // does not ask twice.
        const bool hadIt = similar >= 0 && (file.ReadAttributesAt(similar) & kKillAnywayAttribute);
        if (!hadIt && !prompts.Ask(1370)) {
            result.FocusKillAnyway = true;
            return result;
        }
    }
    result.Passed = true;
    return result;
}

std::int64_t WriteRule(TFiltersFile& file, TFilterRecord& record, bool editing, std::int64_t position)
{
    if (editing) {
        file.WriteAt(record, position);
        return position;
    }
    // The position returned is whatever the record carries after Append.
    file.Append(record);
    return record.Position;
}
