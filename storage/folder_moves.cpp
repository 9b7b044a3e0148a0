/*
 * Keeps the per-folder totals and unread counts in the inbox header in step with each change to
 * its records. Each public function makes the record change first. It then adds or subtracts the
 * message's share by reading, changing and writing the header counts, and flushes the inbox at the
 * end. Changes are gathered into arrays indexed by folder, so a batch append updates the header
 * only once.
 */
#include "storage/folder_moves.h"

#include <vector>

namespace {

// Adds one message's share of the folder counts to the changes; a folder outside 0-2
// has none.
void AddShare(TFolderCounts& totals, TFolderCounts& unreadCounts, std::uint8_t folder, bool unread, int change)
{
    if (folder > kKilledFolder)
        return;
    totals[folder] += change;
    if (unread)
        unreadCounts[folder] += change;
}

void ChangeCounts(TInboxFile& inbox, const TFolderCounts& totalChanges, const TFolderCounts& unreadChanges)
{
    TFolderCounts totals, unreadCounts;
    inbox.ReadFolderCounts(totals, unreadCounts);
    // All folders are written back; those without a change just have zero added.
    for (std::size_t folder = 0; folder < totals.size(); ++folder) {
        totals[folder] += totalChanges[folder];
        unreadCounts[folder] += unreadChanges[folder];
    }
    inbox.WriteFolderCounts(totals, unreadCounts);
}

// Moves one message's share of the folder counts.
void CountMessage(TInboxFile& inbox, std::uint8_t folder, bool unread, int change)
{
    if (folder > kKilledFolder)
        return;
    // Both arrays start zeroed, so only the message's own folder changes.
    TFolderCounts totals{}, unreadCounts{};
    AddShare(totals, unreadCounts, folder, unread, change);
    ChangeCounts(inbox, totals, unreadCounts);
}

} // namespace

void AppendMessage(TInboxFile& inbox, TMessageRecord& message)
{
    AppendMessages(inbox, std::span(&message, 1));
}

void AppendMessages(TInboxFile& inbox, std::span<TMessageRecord> messages)
{
    std::vector<TDataFileRecord*> records;
    records.reserve(messages.size());
    TFolderCounts totals{}, unreadCounts{};
    for (TMessageRecord& message : messages) {
        records.push_back(&message);
        // The Status byte serves as the message's folder, and the message counts as unread while
        // ReadMark is false.
        AddShare(totals, unreadCounts, message.Status, !message.ReadMark, +1);
    }
    inbox.Append(records);
    ChangeCounts(inbox, totals, unreadCounts);
    inbox.Flush();
}

TMessageSummary KillStoredMessage(TInboxFile& inbox, std::int64_t position, TDateTime killedAt)
{
    const TMessageSummary summary = inbox.ReadSummaryAt(position);
    // Killing a record twice would count it a second time in the killed folder, so an already
    // killed record returns unchanged.
    if (summary.Folder == kKilledFolder)
        return summary;
    inbox.SetTimeReceivedAt(killedAt, position);
    inbox.SetStatusAt(kKilledFolder, position);
    // The counts move with the record's unread state. An unread message moves one total and one
    // unread count from its folder to the killed folder; a read message moves only a total.
    CountMessage(inbox, summary.Folder, !summary.ReadMark, -1);
    CountMessage(inbox, kKilledFolder, !summary.ReadMark, +1);
    inbox.Flush();
    return summary;
}

TMessageSummary RemoveStoredMessage(TInboxFile& inbox, std::int64_t position)
{
    const TMessageSummary summary = inbox.ReadSummaryAt(position);
    // The summary is read before the delete, so the counts can still be taken from the record's
    // folder and read mark.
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
