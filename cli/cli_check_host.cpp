#include "cli/cli_check_host.h"

#include "cli/cli_command.h"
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

TCliCheckHost::TCliCheckHost(std::function<void(std::int32_t, const TCheckAccountResults&)> ended)
    : Ended(std::move(ended))
{
}

void TCliCheckHost::ShowStatus(std::int32_t accountId, const std::string& text, bool error)
{
    PrintFields(std::cout, {Names[accountId], (error ? "!" : "") + text});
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

void TCliCheckHost::CheckEnded(std::int32_t accountId, const TCheckAccountResults& results)
{
    Ended(accountId, results);
}
