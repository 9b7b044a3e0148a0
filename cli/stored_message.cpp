/*
 * Resolves a sending command's --account and --uidl options to an account id and the position of a
 * stored message in that account's inbox file. FindStoredMessage locks the home, looks up the
 * account by name, then has FindByUidlInAnyFolder scan the inbox file record by record until a
 * record's UIDL equals the given one. HasValidAddress tells whether an address list yields any
 * address.
 */
#include "cli/stored_message.h"
#include "cli/cli_command.h"

#include "app/global_names.h"
#include "app/utilities.h"
#include "filtering/header_analysis.h"
#include "platform/codec.h"
#include "storage/accounts_file.h"
#include "storage/inbox_file.h"

#include <limits>

namespace {

// Returns the Position of the first record whose UIDL equals uidl. It returns -1 when the inbox
// file does not exist, when no record matches, or when the stream fails or a record is invalid
// before a match.
std::int64_t FindByUidlInAnyFolder(std::int32_t accountId, const std::string& uidl)
{
    if (!FileExists(InboxFilePath(accountId)))
        return -1;
    TInboxFile inbox(accountId);
    inbox.ResetView();
    TMessageRecord message;
    std::int64_t found = -1;
    while (found < 0 && !inbox.AtEnd()) {
        inbox.ReadNextSelected(message, 0);
        if (!inbox.Stream.Good() || !message.IsValid())
            break;
        if (message.Uidl() == uidl)
            found = message.Position;
        inbox.GoToNext();
    }
    inbox.EndScan();
    return found;
}

} // namespace

int FindStoredMessage(const TCliArgs& args, std::int32_t& accountId, std::int32_t& position)
{
    if (!LockHome())
        return kExitHomeLocked;
    // Both option values are converted from UTF-8 to the code page before the lookups.
    const std::string name = Utf8ToCodePage(args.Value("--account"));
    const std::string uidl = Utf8ToCodePage(args.Value("--uidl"));
    if (!TAccountsFile().FindIdByName(name, accountId))
        return Fail(kExitUsage, "no account named " + name);
    const std::int64_t found = FindByUidlInAnyFolder(accountId, uidl);
    // Requests hold positions as 32-bit numbers.
    if (found < 0 || found > std::numeric_limits<std::int32_t>::max())
        return Fail(kExitUsage, "no message with UIDL " + uidl + " in the inbox file of " + name);
    // At this point found lies within 0..INT32_MAX, so the cast keeps its value.
    position = static_cast<std::int32_t>(found);
    return kExitOk;
}

bool HasValidAddress(const std::string& addressList)
{
    return !ExtractAddresses("To", addressList, true, true).empty();
}
