#include "storage/folder_moves.h"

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

void AppendMessage(TInboxFile& inbox, TMessageRecord& message)
{
    inbox.Append(message);
    CountMessage(inbox, message.Status, !message.ReadMark, +1);
    inbox.Flush();
}

TMessageSummary KillStoredMessage(TInboxFile& inbox, std::int64_t position, TDateTime killedAt)
{
    const TMessageSummary summary = inbox.ReadSummaryAt(position);
    if (summary.Folder == kKilledFolder)
        return summary;
    inbox.SetTimeReceivedAt(killedAt, position);
    inbox.SetStatusAt(kKilledFolder, position);
    CountMessage(inbox, summary.Folder, !summary.ReadMark, -1);
    CountMessage(inbox, kKilledFolder, !summary.ReadMark, +1);
    inbox.Flush();
    return summary;
}

TMessageSummary RemoveStoredMessage(TInboxFile& inbox, std::int64_t position)
{
    const TMessageSummary summary = inbox.ReadSummaryAt(position);
    inbox.DeleteMessageAt(position);
    CountMessage(inbox, summary.Folder, !summary.ReadMark, -1);
    inbox.Flush();
    return summary;
}

void AddMessageFlags(TInboxFile& inbox, std::int64_t position, std::uint16_t flags)
{
    inbox.SetFlagsAt(inbox.FlagsAt(position) | flags, position);
    inbox.Flush();
}
