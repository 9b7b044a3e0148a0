// friends list / add / remove.
#include "cli/cli_command.h"

#include "app/string_table.h"
#include "filtering/filters_file.h"
#include "platform/codec.h"
#include "platform/mbcs.h"

#include <iostream>
#include <vector>

namespace {

const char kUsage[] =
    "usage: friends list | friends add ADDRESS | friends add --domain DOMAIN | friends add --list ADDRESS | "
    "friends remove ADDRESS";

// Prints position, filter type and condition for each friend record. A record that fails to read
// or is invalid is skipped, and the scan goes on.
int RunList(TFiltersFile& file)
{
    file.IterateByKinds(kFriendKinds, true, true);
    // ReadNext refills this one record on each pass of the loop.
    TFilterRecord& r = file.FilterRecord();
    file.First();
    while (!file.AtEnd()) {
        file.ReadNext(r);
        if (file.Stream.Good() && r.IsValid())
            PrintFields(std::cout, {std::to_string(r.Position), std::to_string(r.Filter.FilterType), r.Filter.Condition});
        file.GoToNext();
    }
    // EndScan closes the scan that IterateByKinds and First opened.
    file.EndScan();
    return kExitOk;
}

// A friend as the friend dialog saves it: equals the address, domain or list address.
int RunAdd(TFiltersFile& file, std::uint8_t type, const std::string& utf8)
{
    std::string text = Utf8ToCodePage(utf8);
    std::size_t at = text.find('@');
    if (type == kFriendDomain && at != std::string::npos && at > 0)
        text.erase(0, at + 1);
    // Empty text, including "--domain bob@" after stripping, is refused with string 1255.
    if (text.empty())
        return Fail(kExitUsage, LoadMessageText(1255));
    // The length limit is checked in code-page bytes after conversion, not in UTF-8 characters.
    if (text.size() > TGeneralFilterRecord::kMaxOperandLength)
        return Fail(kExitUsage, "the address is longer than " + std::to_string(TGeneralFilterRecord::kMaxOperandLength)
                                    + " bytes");
    TFilterRecord record;
    record.Filter.FilterType = type;
    record.Filter.ConditionType = kEquals;
    record.Filter.Condition = text;
    record.Filter.ActionType = kAcceptAction;
    // A non-negative FindSimilar result means a matching filter already exists, so the duplicate
    // is refused with string 1198.
    if (file.FindSimilar(record.Filter) >= 0)
        return Fail(kExitUsage, LoadMessageText(1198));
    file.Append(record);
    file.OrderedRewrite(true);
    return kExitOk;
}

// Removes every friend whose condition matches the text under AnsiSameText. If any match carries
// kNoDeleteAttribute, the command stops before anything is deleted. Positions are collected during
// the scan and deleted only after EndScan.
int RunRemove(TFiltersFile& file, const std::string& utf8)
{
    std::string text = Utf8ToCodePage(utf8);
    std::vector<std::int64_t> positions;
    file.IterateByKinds(kFriendKinds, true, true);
    TFilterRecord& r = file.FilterRecord();
    file.First();
    while (!file.AtEnd()) {
        file.ReadNext(r);
        if (file.Stream.Good() && r.IsValid() && AnsiSameText(r.Filter.Condition, text)) {
            if (r.Filter.Attributes & kNoDeleteAttribute)
                return Fail(kExitUsage, "the friend " + text + " cannot be deleted");
            positions.push_back(r.Position);
        }
        file.GoToNext();
    }
    file.EndScan();
    if (positions.empty())
        return Fail(kExitUsage, "no friend " + text);
    for (std::int64_t position : positions)
        file.DeleteAt(position);
    file.OrderedRewrite(true);
    return kExitOk;
}

// Sorts the words into list, add or remove. "add --domain D" and "add --list A" take no positional
// address, and plain "add ADDRESS" takes one. Giving both --domain and --list makes forms 2, so
// the command falls through to usage.
int RunFriends(TCliArgs& args)
{
    if (!args.Parse({"--domain", "--list"}, {}))
        return Fail(kExitUsage, args.Error());
    const auto& p = args.Positional();
    bool domain = args.Has("--domain"), list = args.Has("--list");
    std::uint8_t addType = domain ? kFriendDomain : list ? kFriendMailingList : kFriendAddress;
    // The add text comes from whichever form was used; for a plain add it is the second positional
    // word.
    std::string addText = domain ? args.Value("--domain") : list ? args.Value("--list") : p.size() == 2 ? p[1] : "";
    bool isList = p.size() == 1 && p[0] == "list" && !domain && !list;
    int forms = (domain ? 1 : 0) + (list ? 1 : 0);
    bool isAdd = !p.empty() && p[0] == "add" && ((forms == 0 && p.size() == 2) || (forms == 1 && p.size() == 1));
    bool isRemove = p.size() == 2 && p[0] == "remove" && !domain && !list;
    if (!isList && !isAdd && !isRemove)
        return Fail(kExitUsage, kUsage);
    // Listing only reads; opening the filters file for writing may rebuild it, so the
    // other verbs hold the home.
    if (isList) {
        // Opened for reading and without the home lock, so listing works while another instance
        // holds the home.
        TFiltersFile file(TOpenFor::Reading);
        return RunList(file);
    }
    if (!LockHome())
        return kExitHomeLocked;
    TFiltersFile file;
    if (isAdd)
        return RunAdd(file, addType, addText);
    return RunRemove(file, p[1]);
}

TCliCommand gFriends("friends", RunFriends);

} // namespace
