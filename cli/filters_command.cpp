// filters list / add / remove / export / import.
#include "cli/cli_command.h"

#include "app/settings.h"
#include "app/string_table.h"
#include "filtering/filter_lists.h"
#include "filtering/filters_file.h"
#include "filtering/header_analysis.h"
#include "platform/codec.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <limits>

namespace {

const char kUsage[] =
    "usage: filters list | filters add --type T --condition C [--value V] [--condition2 C2 --value2 V2] "
    "[--field NAME] [--case-sensitive] [--wildcard] [--address-only] [--kill-anyway] [--look-in BITS] "
    "--action A [--recipients BITS] | filters remove POSITION | filters export FILE | filters import FILE";

// Joins the codes with blanks for error messages: codes 1, 3 and 5 give "1 3 5".
std::string CodeList(const std::vector<TCodeName>& list)
{
    std::string out;
    for (const TCodeName& c : list)
        out += (out.empty() ? "" : " ") + std::to_string(c.Code);
    return out;
}

// Builds a rule from the options; every choice is checked against what the rule
// tables offer for the type, as the rule dialogs do.
class TRuleBuilder {
public:
    // Only a reference to the arguments is kept, so they must outlive the builder.
    explicit TRuleBuilder(const TCliArgs& args) : Args(args) {}

    bool Build(TGeneralFilterRecord& rule);
    const std::string& Error() const { return ErrorText; }

private:
    // Hides the free Fail within the builder: it stores the message and returns false, so each
    // check can end with return Fail(...).
    bool Fail(const std::string& error)
    {
        ErrorText = error;
        return false;
    }
    // True when the flag is absent; when it is present the message is "flag why" and the result is
    // false. Callers use !Refuse(...) to reject an option the rule cannot take.
    bool Refuse(const std::string& flag, const std::string& why) { return !Args.Has(flag) || Fail(flag + " " + why); }
    bool Code(const std::string& flag, std::uint8_t& code);
    bool Condition(const std::string& flag, std::uint8_t type, std::uint8_t& condition);
    bool Text(const std::string& flag, std::string& text);
    bool Operands(TGeneralFilterRecord& rule);
    bool Action(TGeneralFilterRecord& rule);

    const TCliArgs& Args;
    std::string ErrorText;
};

// A required option read as a whole number 0 to 255 and stored as one byte.
bool TRuleBuilder::Code(const std::string& flag, std::uint8_t& code)
{
    long long v;
    if (!Args.Has(flag))
        return Fail(flag + " is required");
    if (!ParseNumber(Args.Value(flag), 0, 255, v))
        return Fail("invalid value for " + flag + ": " + Args.Value(flag));
    code = static_cast<std::uint8_t>(v);
    return true;
}

bool TRuleBuilder::Condition(const std::string& flag, std::uint8_t type, std::uint8_t& condition)
{
    // The value must first parse as a byte; only then is it compared with the conditions offered
    // for the type, and the error lists the codes that are offered.
    if (!Code(flag, condition))
        return false;
    if (!IsConditionOffered(type, condition))
        return Fail("condition " + std::to_string(condition) + " is not offered for filter type "
                    + std::to_string(type) + " (offered: " + CodeList(ConditionList(type)) + ")");
    return true;
}

// An operand text in the code page; it must fit the stored operand.
bool TRuleBuilder::Text(const std::string& flag, std::string& text)
{
    text = Utf8ToCodePage(Args.Value(flag));
    // A missing option reads as "" from Value, so an absent and an empty --value get the same
    // message 1257.
    if (text.empty())
        return Fail(LoadMessageText(1257));
    // The limit is counted in code-page bytes, after the conversion from UTF-8.
    if (text.size() > TGeneralFilterRecord::kMaxOperandLength)
        return Fail(flag + " is longer than " + std::to_string(TGeneralFilterRecord::kMaxOperandLength) + " bytes");
    return true;
}

// Used for every rule type except the sender rule. A condition without an operand refuses both
// values; the range condition needs both; any other condition refuses --value2. The operand is
// then read according to the filter type.
bool TRuleBuilder::Operands(TGeneralFilterRecord& rule)
{
    std::uint8_t condition = rule.ConditionType;
    bool between = condition == kBetween;
    if (!ConditionNeedsOperand(condition))
        return Refuse("--value", "is not taken by condition " + std::to_string(condition))
            && Refuse("--value2", "is not taken by condition " + std::to_string(condition));
    if (!Args.Has("--value") || (between && !Args.Has("--value2")))
        return Fail(LoadMessageText(1257));
    if (!between && !Refuse("--value2", "is only taken by the sender's domain condition or a range"))
        return false;
    const std::string from = Args.Value("--value"), to = Args.Value("--value2");
    long long a = 0, b = 0;
    switch (rule.FilterType) {
    case kPriorityFilter:
        if (!ParseNumber(from, 0, 4, a) || (between && !ParseNumber(to, 0, 4, b)))
            return Fail("a priority is 0 (highest) to 4 (lowest)");
        // For a range the two ends are put in order: --value 3 --value2 1 stores from 1 to 3. A
        // single value sets only PriorityFrom; PriorityTo keeps the value Reset gave it.
        rule.PriorityFrom = static_cast<std::uint8_t>(between ? std::min(a, b) : a);
        rule.PriorityTo = static_cast<std::uint8_t>(between ? std::max(a, b) : rule.PriorityTo);
        return true;
    case kDateFilter: {
        TDateTime d1 = 0, d2 = 0;
        auto parse = [](const std::string& text, TDateTime& date) {
            int y = 0, m = 0, d = 0;
            char tail = 0;
            // The trailing %c must not match: text followed by anything gives four conversions and
            // is refused. %4d and %2d limit the widths, and TryEncodeDate refuses days that do not
            // exist.
            return std::sscanf(text.c_str(), "%4d-%2d-%2d%c", &y, &m, &d, &tail) == 3 && TryEncodeDate(y, m, d, date);
        };
        if (!parse(from, d1) || (between && !parse(to, d2)))
            return Fail("a date is written YYYY-MM-DD");
        rule.DateFrom = between ? std::min(d1, d2) : d1;
        // A single date sets both ends to the same day.
        rule.DateTo = between ? std::max(d1, d2) : d1;
        return true;
    }
    case kSizeFilter:
        if (!ParseNumber(from, 0, 2147483647, a) || (between && !ParseNumber(to, 0, 2147483647, b)))
            return Fail("a size is 0 to 2147483647 bytes");
        rule.SizeFrom = static_cast<std::int32_t>(between ? std::min(a, b) : a);
        // A single size leaves SizeTo at 0; a range is ordered like the priority above.
        rule.SizeTo = static_cast<std::int32_t>(between ? std::max(a, b) : 0);
        return true;
    // Every other type takes a text operand in rule.Condition.
    default: return Text("--value", rule.Condition);
    }
}

bool TRuleBuilder::Action(TGeneralFilterRecord& rule)
{
    // The action code is parsed first, then checked against the actions offered for the type; the
    // error lists the codes that are offered.
    if (!Code("--action", rule.ActionType))
        return false;
    std::uint8_t type = rule.FilterType, action = rule.ActionType;
    if (!IsActionOffered(type, action))
        return Fail("action " + std::to_string(action) + " is not offered for filter type " + std::to_string(type)
                    + " (offered: " + CodeList(ActionList(type)) + ")");
    if (action != kComplainAndKillAction && action != kErrorAndKillAction)
        return Refuse("--recipients", "is only taken by the actions 4 and 5");
    TSettings settings;
    // Without --recipients the default comes from the settings, a different one for each of the
    // two actions.
    int recipients = action == kComplainAndKillAction ? settings.DefaultComplainToActionExtInfo()
                                                       : settings.DefaultSendErrorMessageToActionExtInfo();
    if (Args.Has("--recipients")) {
        long long v;
        if (!ParseNumber(Args.Value("--recipients"), 0, kAllRecipients, v))
            return Fail("--recipients is a sum of 1 (sender), 2 (reply address), 4 (abuse), 8 (postmaster), "
                        "16 (webmaster)");
        // A sum such as 3 (sender and reply address) is refused for the illegal-sender test
        // because it includes the sender bit.
        if (type == kIllegalSenderTest && (v & kToSender))
            return Fail("--recipients cannot name the sender of a message whose sender address is illegal");
        recipients = static_cast<int>(v);
    }
    // The sender item is hidden for the illegal-sender test, so its bit is never set.
    if (type == kIllegalSenderTest)
        recipients &= ~kToSender;
    // Masked so that only the recipient bits reach the 16-bit field.
    rule.ActionExtInfo = static_cast<std::uint16_t>(recipients & kAllRecipients);
    return true;
}

bool TRuleBuilder::Build(TGeneralFilterRecord& rule)
{
    // Reset first so that nothing from an earlier use of the record remains.
    rule.Reset();
    if (!Code("--type", rule.FilterType))
        return false;
    std::uint8_t type = rule.FilterType;
    // A suspicious test takes only an action and its recipients; any condition, operand or flag
    // option is refused.
    if (kSuspiciousKinds.test(type)) {
        for (const char* flag : {"--condition", "--value", "--condition2", "--value2", "--field", "--case-sensitive",
                                 "--wildcard", "--address-only", "--kill-anyway", "--look-in"})
            if (!Refuse(flag, "is not taken by the suspicious test " + std::to_string(type)))
                return false;
        return Action(rule);
    }
    if (!kUserRuleKinds.test(type))
        return Fail("filter type " + std::to_string(type) + " is not offered (offered: " + CodeList(RuleTypeList())
                    + " and the suspicious tests 64 to 69; friends: see friends add)");
    if (!Condition("--condition", type, rule.ConditionType))
        return false;

    // Whether a condition has a text operand; this decides below whether --case-sensitive,
    // --wildcard and --address-only are allowed.
    bool text = IsTextCondition(rule.ConditionType);
    // A sender rule has two conditions, the second optional and starting as none, but at least one
    // must be set; each condition that needs an operand takes its own value option.
    if (type == kSenderFilter) {
        rule.ConditionType2 = kNoCondition;
        if (Args.Has("--condition2") && !Condition("--condition2", type, rule.ConditionType2))
            return false;
        if (rule.ConditionType == kNoCondition && rule.ConditionType2 == kNoCondition)
            return Fail(LoadMessageText(1259));
        if (ConditionNeedsOperand(rule.ConditionType) ? !Text("--value", rule.Condition)
                                                      : !Refuse("--value", "is not taken by the user-name condition"))
            return false;
        if (ConditionNeedsOperand(rule.ConditionType2) ? !Text("--value2", rule.Condition2)
                                                       : !Refuse("--value2", "is not taken by the domain condition"))
            return false;
        text = text || IsTextCondition(rule.ConditionType2);
        TSettings settings;
        rule.ConditionExtInfo = settings.DefaultLookInConditionExtInfo();
        if (Args.Has("--look-in")) {
            long long v;
            // The upper bound alone is not enough: if the offered bits were 1 and 4, the bound
            // would be 5 and 2 would pass it, so the mask test also refuses bits outside the
            // offered set.
            if (!ParseNumber(Args.Value("--look-in"), 0, kOfferedLookInBits, v) || (v & ~kOfferedLookInBits))
                return Fail("--look-in is a sum of the bits of " + CodeList(LookInList()));
            rule.ConditionExtInfo = static_cast<std::int32_t>(v);
        }
        // Zero can come from --look-in 0 or from the settings default; either way the rule would
        // look nowhere.
        if (rule.ConditionExtInfo == 0)
            return Fail(LoadMessageText(1258));
    } else {
        // Other types take neither a second condition nor --look-in; their operands are read by
        // Operands.
        if (!Refuse("--condition2", "is only taken by sender rules") || !Refuse("--look-in", "is only taken by sender rules")
            || !Operands(rule))
            return false;
    }

    if (type == kHeaderFilter) {
        // A header rule keeps the field name in Condition2, under the same length limit as an
        // operand.
        rule.Condition2 = Utf8ToCodePage(Args.Value("--field"));
        if (rule.Condition2.empty())
            return Fail(LoadMessageText(1256));
        if (rule.Condition2.size() > TGeneralFilterRecord::kMaxOperandLength)
            return Fail("--field is longer than " + std::to_string(TGeneralFilterRecord::kMaxOperandLength) + " bytes");
    } else if (!Refuse("--field", "is only taken by header rules")) {
        return false;
    }

    if (!text && !Refuse("--case-sensitive", "is only taken by conditions with a text operand"))
        return false;
    if (Args.Has("--case-sensitive"))
        rule.Flags |= kCaseSensitiveFlag;
    if (Args.Has("--wildcard")) {
        // The pattern is compiled from the operand already stored in rule.Condition, so this check
        // must follow the operand steps.
        if (!text || (type != kSubjectFilter && type != kMessageTextFilter))
            return Fail("--wildcard is only taken by subject and message-text rules with a text operand");
        if (!rule.CompileWildcard(rule.Condition))
            return Fail(LoadMessageText(1368));
        rule.Flags |= kContainsWildcardFlag;
    }
    if (Args.Has("--address-only")) {
        // The header field set by --field must carry addresses or domains.
        if (type != kHeaderFilter || !text || !(CarriesAddresses(rule.Condition2) || CarriesDomains(rule.Condition2)))
            return Fail("--address-only is only taken by header rules with a text operand on a field that carries "
                        "addresses");
        rule.Flags |= kAddressPartOnlyFlag;
    }

    // The action is checked after the conditions, so condition errors are reported first.
    if (!Action(rule))
        return false;
    if (Args.Has("--kill-anyway")) {
        // --kill-anyway only goes with the three killing actions, 3, 4 and 5.
        if (rule.ActionType != kKillAction && rule.ActionType != kComplainAndKillAction
            && rule.ActionType != kErrorAndKillAction)
            return Fail("--kill-anyway is only taken by the actions 3, 4 and 5");
        rule.Attributes |= kKillAnywayAttribute;
    }
    return true;
}

// Prints one tab-separated line per rule: position, type code, type name, first and second
// descriptions, action code, action name, hit count and SYSTEM or USER.
void PrintRule(const TFilterRecord& r)
{
    const TGeneralFilterRecord& f = r.Filter;
    // The header rule's second column is its field, as in the filters manager.
    std::string second = f.FilterType == kHeaderFilter ? f.Condition2
                                                        : f.Describe(TGeneralFilterRecord::TDescription::SecondShort);
    PrintFields(std::cout, {std::to_string(r.Position), std::to_string(f.FilterType), FilterTypeName(f.FilterType),
                            f.Describe(TGeneralFilterRecord::TDescription::FirstShort), second,
                            std::to_string(f.ActionType), ActionName(f.ActionType), std::to_string(r.HitCount),
                            f.IsSystemFilter() ? "SYSTEM" : "USER"});
}

int RunList(TCliArgs& args)
{
    if (args.Positional().size() != 1)
        return Fail(kExitUsage, kUsage);
    TFiltersFile file(TOpenFor::Reading);
    // The scan covers the rule kinds; a record that fails to read or is not valid is skipped and
    // the scan goes on.
    file.IterateByKinds(kRuleKinds, true, true);
    TFilterRecord& r = file.FilterRecord();
    file.First();
    while (!file.AtEnd()) {
        file.ReadNext(r);
        if (file.Stream.Good() && r.IsValid())
            PrintRule(r);
        file.GoToNext();
    }
    file.EndScan();
    return kExitOk;
}

int RunAdd(TCliArgs& args)
{
    if (args.Positional().size() != 1)
        return Fail(kExitUsage, kUsage);
    TFilterRecord record;
    TRuleBuilder builder(args);
    if (!builder.Build(record.Filter))
        return Fail(kExitUsage, builder.Error());
    TFiltersFile file;
    // For a suspicious test a match is the existing test of that kind; for other rules it is a
    // duplicate.
    std::int64_t similar = file.FindSimilar(record.Filter);
    if (kSuspiciousKinds.test(record.Filter.FilterType)) {
        // A suspicious test exists once: choosing its action changes the record (which
        // keeps its hit count and attributes).
        if (similar >= 0) {
            // The file's own record buffer receives the stored record, so its hit count and
            // attributes are written back unchanged.
            TFilterRecord& existing = file.FilterRecord();
            file.ReadAt(existing, similar);
            existing.Filter.ActionType = record.Filter.ActionType;
            existing.Filter.ActionExtInfo = record.Filter.ActionExtInfo;
            file.WriteAt(existing, similar);
        } else {
            file.Append(record);
        }
    } else {
        // An identical rule is refused with message 1198.
        if (similar >= 0)
            return Fail(kExitUsage, LoadMessageText(1198));
        file.Append(record);
    }
    file.OrderedRewrite(true);
    // The position is looked up after OrderedRewrite rather than kept from before it, so the
    // printed number is the rule's place in the rewritten file.
    PrintLine(std::cout, std::to_string(file.FindSimilar(record.Filter)));
    return kExitOk;
}

int RunRemove(TCliArgs& args)
{
    long long position;
    // The position must be a whole number of zero or more.
    if (args.Positional().size() != 2 || !ParseNumber(args.Positional()[1], 0, std::numeric_limits<long long>::max(), position))
        return Fail(kExitUsage, kUsage);
    TFiltersFile file;
    file.IterateByKinds(kRuleKinds, true, true);
    TFilterRecord& r = file.FilterRecord();
    bool found = false;
    file.First();
    // The loop stops once the position matches, so r still holds that rule for the attribute check
    // below.
    while (!file.AtEnd() && !found) {
        file.ReadNext(r);
        found = file.Stream.Good() && r.IsValid() && r.Position == position;
        file.GoToNext();
    }
    file.EndScan();
    if (!found)
        return Fail(kExitUsage, "no rule at position " + std::to_string(position));
    // Rules carrying kNoDeleteAttribute are listed but cannot be removed here.
    if (r.Filter.Attributes & kNoDeleteAttribute)
        return Fail(kExitUsage, "the rule at position " + std::to_string(position) + " cannot be deleted");
    file.DeleteAt(position);
    file.OrderedRewrite(true);
    return kExitOk;
}

int RunExport(TCliArgs& args)
{
    if (args.Positional().size() != 2)
        return Fail(kExitUsage, kUsage);
    TFiltersFile file(TOpenFor::Reading);
    // Only the user rule kinds are written out.
    file.Export(args.Positional()[1], kUserRuleKinds);
    return kExitOk;
}

int RunImport(TCliArgs& args)
{
    if (args.Positional().size() != 2)
        return Fail(kExitUsage, kUsage);
    TFiltersFile file;
    // Prints how many rules were imported; the file is rewritten only when at least one came in.
    int count = file.Import(args.Positional()[1], kUserRuleKinds, true, false);
    if (count > 0)
        file.OrderedRewrite(true);
    PrintLine(std::cout, std::to_string(count));
    return kExitOk;
}

int RunFilters(TCliArgs& args)
{
    // All options are parsed for every verb so that the words split the same way for each of them.
    if (!args.Parse({"--type", "--condition", "--value", "--condition2", "--value2", "--field", "--look-in", "--action",
                     "--recipients"},
                    {"--case-sensitive", "--wildcard", "--address-only", "--kill-anyway"}))
        return Fail(kExitUsage, args.Error());
    const auto& p = args.Positional();
    if (p.empty())
        return Fail(kExitUsage, kUsage);
    const std::string& verb = p[0];
    // Option words and their values never reach the positional list, so any difference in size
    // means options were given: "filters list --type 1" has three words but one positional and is
    // refused.
    if (verb != "add" && args.All().size() != p.size())
        return Fail(kExitUsage, kUsage);
    int (*handler)(TCliArgs&) = verb == "list"     ? RunList
                              : verb == "add"    ? RunAdd
                              : verb == "remove" ? RunRemove
                              : verb == "export" ? RunExport
                              : verb == "import" ? RunImport
                                                 : nullptr;
    if (!handler)
        return Fail(kExitUsage, kUsage);
    // Opening the filters file for writing may rebuild it, so the verbs that do hold the home.
    if (handler != RunList && handler != RunExport && !LockHome())
        return kExitHomeLocked;
    return handler(args);
}

// Registers the command by name during static initialization.
TCliCommand gFilters("filters", RunFilters);

} // namespace
