#include "cli/cli_check_host.h"

#include "cli/cli_command.h"
#include "storage/accounts_file.h"
#include "storage/inbox_file.h"

#include <iostream>

namespace {

// Moves one message's share of the folder counts; a folder outside 0-2 has none.
void CountMessage(TInboxFile& inbox, std::uint8_t folder, bool unread, int change)
{
    if (folder > kKilledFolder)
        return;
    TFolderCounts totals, unreadCounts;
    inbox.ReadFolderCounts(totals, unreadCounts);
    totals[folder] += change;
    if (unread)
        unreadCounts[folder] += change;
    inbox.WriteFolderCounts(totals, unreadCounts);
}

} // namespace

TCliCheckHost::TCliCheckHost(std::function<void()> batchEnded)
    : BatchEnded(std::move(batchEnded))
{
}

void TCliCheckHost::ShowStatus(std::int32_t accountId, const std::string& text, bool error)
{
    PrintFields(std::cout, {AccountName(accountId), (error ? "!" : "") + text});
}

void TCliCheckHost::WriteLog(const std::string& text, bool)
{
    PrintFields(std::cout, {"*", text});
}

void TCliCheckHost::StoreNewMessage(TInboxFile& inbox, TMessageRecord& message)
{
    inbox.Append(message);
    CountMessage(inbox, message.Status, !message.ReadMark, +1);
    inbox.Flush();
}

void TCliCheckHost::MarkKilled(TInboxFile& inbox, std::int64_t position)
{
    const TMessageSummary summary = inbox.ReadSummaryAt(position);
    if (summary.Folder == kKilledFolder)
        return;
    inbox.SetStatusAt(kKilledFolder, position);
    CountMessage(inbox, summary.Folder, !summary.ReadMark, -1);
    CountMessage(inbox, kKilledFolder, !summary.ReadMark, +1);
    inbox.Flush();
}

void TCliCheckHost::RemoveMessage(TInboxFile& inbox, std::int64_t position)
{
    const TMessageSummary summary = inbox.ReadSummaryAt(position);
    inbox.DeleteMessageAt(position);
    CountMessage(inbox, summary.Folder, !summary.ReadMark, -1);
    inbox.Flush();
}

void TCliCheckHost::AddFlags(TInboxFile& inbox, std::int64_t position, std::uint16_t flags)
{
    inbox.SetFlagsAt(inbox.FlagsAt(position) | flags, position);
    inbox.Flush();
}

void TCliCheckHost::ShowBatchSummary(const std::string& text)
{
    PrintFields(std::cout, {"=", text});
    std::cout.flush();
    BatchEnded();
}

const std::string& TCliCheckHost::AccountName(std::int32_t accountId)
{
    auto found = Names.find(accountId);
    if (found == Names.end()) {
        TAccountRecord account;
        TAccountsFile().FindById(account, accountId);
        found = Names.emplace(accountId, account.AccountName).first;
    }
    return found->second;
}
