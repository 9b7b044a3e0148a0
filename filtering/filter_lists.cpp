/*
 * Maps rule codes to display names from the string table and decides which conditions and actions
 * each filter type may use. OfferedTypes holds one set of filter types per condition code.
 * IsConditionOffered and IsActionOffered answer single questions, and the list builders loop over
 * the codes with them to fill the dialog choices in display order.
 */
#include "filtering/filter_lists.h"

#include "app/string_table.h"
#include "filtering/filter_codes.h"

namespace {

bool IsRuleType(std::uint8_t type)
{
    // The country type (3) is excluded because countries are kept in the countries file, not as
    // rules.
    return type <= kAttachmentFilter && type != kCountryFilter;
}

bool IsFriendType(std::uint8_t type)
{
    return type >= kFriendAddress && type <= kFriendMailingList;
}

bool IsSuspiciousTest(std::uint8_t type)
{
    return type >= kIllegalSenderTest && type <= kIllegalReceivedTest;
}

// The filter types each condition is offered for, by condition code.
const TCodeSet& OfferedTypes(std::uint8_t condition)
{
    static const TCodeSet kText = CodeSet({0, 1, 2, 4});
    static const TCodeSet kLineText = CodeSet({0, 1, 4});
    static const TCodeSet kCompare = CodeSet({5, 6, 7});
    // Indexed by condition code 0–22. For example, IsConditionOffered(2, 7) looks up kTable[7] =
    // kLineText {0, 1, 4}; it has no bit 2, so message text cannot use "does not start with".
    static const TCodeSet kTable[kLastCondition + 1] = {
        CodeSet({0}),             // 0 no condition
        kText, kText, kText,      // 1 contains, 2 contains word, 3 does not contain
        CodeSet({0, 1, 2, 4, 5, 6, 7}), // 4 equals
        CodeSet({0, 1, 4, 5, 6, 7}),    // 5 does not equal
        kText, kLineText, kLineText,    // 6 starts with, 7 does not start with, 8 starts with a number
        kText, kLineText,         // 9 ends with, 10 does not end with
        kText, kLineText,         // 11 is empty, 12 is not empty
        CodeSet({4, 8}), CodeSet({4, 8}), // 13 does not exist, 14 exists
        kLineText, kLineText, kText,      // 15 mostly digits, 16 is digits, 17 is upper case
        kCompare, kCompare, kCompare, kCompare, kCompare}; // 18–22
    static const TCodeSet kNone;
    // Condition codes above 22 offer no type at all.
    return condition <= kLastCondition ? kTable[condition] : kNone;
}

} // namespace

std::string FilterTypeName(std::uint8_t type)
{
    // Codes 12–63 and above 69 have no name and give an empty string.
    if (type > kFriendMailingList && !IsSuspiciousTest(type))
        return {};
    return LoadNamedText("FilterTypeName" + std::to_string(type));
}

std::string FilterRuleName(std::uint8_t type)
{
    // Types 0–8 map to consecutive message texts starting at 1227.
    return type <= kAttachmentFilter ? LoadMessageText(1227 + type) : std::string();
}

std::string ConditionName(std::uint8_t type, std::uint8_t condition)
{
    if (condition > kLastCondition)
        return {};
    std::string key = std::to_string(condition);
    // Only codes 18–21 have type-specific words for date and priority; between (22) and the size
    // type use the general name.
    if (condition >= kGreater && condition <= kLessOrEqual) {
        if (type == kDateFilter)
            return LoadNamedText("DateConditionName" + key);
        if (type == kPriorityFilter)
            return LoadNamedText("PriorityConditionName" + key);
    }
    return LoadNamedText("ConditionName" + key);
}

std::string ActionName(std::uint8_t action)
{
    // Actions 0–5 are consecutive message texts. Ignore (6) has a named text, and any other code
    // gives an empty string.
    if (action <= kErrorAndKillAction)
        return LoadMessageText(1180 + action);
    return action == kIgnoreAction ? LoadNamedText("ActionName6") : std::string();
}

std::string PriorityName(int priority)
{
    return priority >= 0 && priority <= 4 ? LoadNamedText("PriorityName" + std::to_string(priority)) : std::string();
}

bool ConditionNeedsOperand(std::uint8_t condition)
{
    // Starts-with-a-number (8) and the state tests 11–17 take no operand.
    return (condition >= kContains && condition <= kNotStartsWith) || condition == kEndsWith
        || condition == kNotEndsWith || (condition >= kGreater && condition <= kBetween);
}

bool IsTextCondition(std::uint8_t condition)
{
    return (condition >= kContains && condition <= kNotStartsWith) || condition == kEndsWith
        || condition == kNotEndsWith;
}

bool IsConditionOffered(std::uint8_t type, std::uint8_t condition)
{
    return OfferedTypes(condition).test(type);
}

bool IsActionOffered(std::uint8_t type, std::uint8_t action)
{
    switch (action) {
    // Suspicious tests cannot accept a message, and only they may ignore one.
    case kAcceptAction: return IsRuleType(type) || IsFriendType(type);
    case kMarkSuspiciousAction:
    case kMarkSpamAction:
    case kKillAction:
    case kComplainAndKillAction: return IsRuleType(type) || IsFriendType(type) || IsSuspiciousTest(type);
    case kErrorAndKillAction:
        // The illegal-sender test (64) alone cannot answer with an error message.
        return IsRuleType(type) || IsFriendType(type) || (IsSuspiciousTest(type) && type != kIllegalSenderTest);
    case kIgnoreAction: return IsSuspiciousTest(type);
    default: return false;
    }
}

std::vector<TCodeName> ConditionList(std::uint8_t type)
{
    std::vector<TCodeName> list;
    for (int c = 0; c <= kLastCondition; ++c)
        if (IsConditionOffered(type, static_cast<std::uint8_t>(c)))
            list.push_back({c, ConditionName(type, static_cast<std::uint8_t>(c))});
    return list;
}

std::vector<TCodeName> ActionList(std::uint8_t type)
{
    std::vector<TCodeName> list;
    // Ignore is listed right after accept, ahead of the marking and killing actions.
    for (std::uint8_t a : {kAcceptAction, kIgnoreAction, kMarkSuspiciousAction, kMarkSpamAction, kKillAction,
                           kComplainAndKillAction, kErrorAndKillAction})
        if (IsActionOffered(type, a))
            list.push_back({a, ActionName(a)});
    return list;
}

std::vector<TCodeName> PriorityList()
{
    std::vector<TCodeName> list;
    for (int p = 4; p >= 0; --p)
        list.push_back({p, PriorityName(p)});
    return list;
}

const std::vector<std::string>& LookInFieldNames()
{
    static const std::vector<std::string> names = {"Cc", "Errors-To", "From", "Message-Id", "Received",
                                                   "Reply-To", "Return-Path", "Sender", "To", "X-Complain-To"};
    return names;
}

std::vector<TCodeName> LookInList()
{
    std::vector<TCodeName> list;
    const auto& names = LookInFieldNames();
    for (std::size_t i = 0; i < names.size(); ++i) {
        // The bit for index 8 (To, 256) is missing from kOfferedLookInBits, so nine of the ten
        // fields are listed.
        int bit = 1 << i;
        if (bit & kOfferedLookInBits)
            list.push_back({bit, names[i]});
    }
    return list;
}

std::vector<TCodeName> RuleTypeList()
{
    std::vector<TCodeName> list;
    for (int t = kSenderFilter; t <= kAttachmentFilter; ++t)
        list.push_back({t, FilterRuleName(static_cast<std::uint8_t>(t))});
    return list;
}

std::vector<TCodeName> ComplainToMenu()
{
    std::vector<TCodeName> list;
    // The bits 1, 2, 4, 8 and 16 give the five items.
    for (int bit = kToSender; bit <= kToWebmaster; bit <<= 1)
        list.push_back({bit, LoadNamedText("RecipientName" + std::to_string(bit))});
    return list;
}
