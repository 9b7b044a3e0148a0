// messages list [--account NAME] [--folder inbox|deleted|killed].
#include "cli/cli_command.h"

#include "app/global_names.h"
#include "app/utilities.h"
#include "platform/codec.h"
#include "storage/accounts_file.h"
#include "storage/inbox_file.h"

#include <cmath>
#include <iostream>
#include <vector>

namespace {

const char kUsage[] = "usage: messages list [--account NAME] [--folder inbox|deleted|killed]";

// "YYYY-MM-DD HH:MM"; empty for a value no calendar holds (a damaged record).
std::string SentText(TDateTime sent)
{
    // The negated range test also rejects any value that compares false against both bounds.
    if (!(sent >= kEmptyDate && sent <= kLargestDate))
        return std::string();
    // Keeps "YYYY-MM-DD HH:MM" and drops the rest of the date-time text.
    return DateTimeText(sent).substr(0, 16);
}

// An account without an inbox file has no messages to print. Unlike the friends list, a bad read
// ends this account's listing instead of being skipped.
void ListInbox(std::int32_t accountId, const TFolderSet& folders)
{
    if (!FileExists(InboxFilePath(accountId)))
        return;
    TInboxFile inbox(accountId, TOpenFor::Reading);
    inbox.SetView(folders, false, 0, false, 0, false);
    TMessageRecord m;
    while (!inbox.AtEnd()) {
        inbox.ReadNextSelected(m, kReadRuleDescription | kReadHeaderText);
        if (!inbox.Stream.Good() || !m.IsValid())
            break;
        PrintFields(std::cout, {std::to_string(accountId), std::to_string(m.Position), std::to_string(m.Status),
                                std::to_string(m.Flags), m.ReadMark ? "1" : "0", OneLine(m.Uidl()),
                                OneLine(m.From()), OneLine(m.Subject()), std::to_string(m.Size),
                                SentText(m.DateSent), OneLine(m.RuleDescription())});
        inbox.GoToNext();
    }
    inbox.EndScan();
}

int RunList(TCliArgs& args)
{
    // Without --folder, all three folders are listed. A --folder with any other value, including
    // an empty one, is a usage error.
    TFolderSet folders;
    const std::string folder = args.Value("--folder");
    if (folder == "inbox")
        folders.set(kInboxFolder);
    else if (folder == "deleted")
        folders.set(kDeletedFolder);
    else if (folder == "killed")
        folders.set(kKilledFolder);
    else if (!args.Has("--folder"))
        folders.set(kInboxFolder).set(kDeletedFolder).set(kKilledFolder);
    else
        return Fail(kExitUsage, "invalid value for --folder (inbox, deleted or killed)");

    const bool oneAccount = args.Has("--account");
    const std::string name = Utf8ToCodePage(args.Value("--account"));
    const std::string notFound = "no account named " + name;
    // With no accounts file, listing every account prints nothing and succeeds, but naming an
    // account fails.
    if (!FileExists(AccountsFilePath()))
        return oneAccount ? Fail(kExitUsage, notFound) : kExitOk;
    // Read-only opens: the list is shown while a check or the window holds the home.
    std::vector<std::int32_t> ids;
    {
        TAccountsFile accounts(TOpenFor::Reading);
        if (oneAccount) {
            std::int32_t id;
            if (!accounts.FindIdByName(name, id))
                return Fail(kExitUsage, notFound);
            ids.push_back(id);
        } else {
            for (const TAccountRecord& account : accounts.ReadAccounts())
                ids.push_back(account.Id);
        }
    }
    for (std::int32_t id : ids)
        ListInbox(id, folders);
    return kExitOk;
}

int RunMessages(TCliArgs& args)
{
    if (!args.Parse({"--account", "--folder"}, {}))
        return Fail(kExitUsage, args.Error());
    if (args.Positional().size() != 1 || args.Positional()[0] != "list")
        return Fail(kExitUsage, kUsage);
    return RunList(args);
}

TCliCommand gMessages("messages", RunMessages);

} // namespace
