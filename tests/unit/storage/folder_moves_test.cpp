// Folder moves of a check: the header counts follow every move, and a killed message's
// stored time becomes the time of the kill.
#include "storage/folder_moves.h"

#include "app/folders.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

namespace {

// Builds an inbox-folder message by default. The fixed received time 45000 is the value a kill
// must overwrite with its own time.
TMessageRecord Message(bool read, std::uint8_t folder = kInboxFolder)
{
    TMessageRecord m;
    m.Status = folder;
    m.ReadMark = read;
    m.TimeReceived = 45000;
    m.SetHeaderText("Subject: x");
    return m;
}

// Holds both per-folder count arrays from the inbox header, so totals and unread can be compared
// separately.
struct TCounts {
    TFolderCounts Totals{};
    TFolderCounts Unread{};
};

// Both arrays come from one call. Each check calls this again, so it sees the header as the
// preceding move left it.
TCounts Counts(TInboxFile& inbox)
{
    TCounts c;
    inbox.ReadFolderCounts(c.Totals, c.Unread);
    return c;
}

} // namespace

TEST(FolderMoves, CountsFollowEveryMoveAndAKillStampsItsTime)
{
    TTempHome home;
    CreateFolders();
    TInboxFile inbox(1);
    TMessageRecord unread = Message(false), read = Message(true), deleted = Message(false, kDeletedFolder);
    AppendMessage(inbox, unread);
    AppendMessage(inbox, read);
    AppendMessage(inbox, deleted);
    // The count order is inbox, deleted, killed. The two inbox messages and the deleted one give
    // {2, 1, 0}, and only the unread ones count as unread.
    EXPECT_EQ(Counts(inbox).Totals, (TFolderCounts{2, 1, 0}));
    EXPECT_EQ(Counts(inbox).Unread, (TFolderCounts{1, 1, 0}));

    // The kill returns the folder and read mark the record had before the move. The unread inbox
    // message leaves both inbox counts and is added to the killed total and the killed unread
    // count.
    const TMessageSummary before = KillStoredMessage(inbox, unread.Position, 46000.5);
    EXPECT_EQ(before.Folder, kInboxFolder);
    EXPECT_FALSE(before.ReadMark);
    TMessageRecord stored;
    inbox.ReadSelectedAt(stored, 0, unread.Position);
    EXPECT_EQ(stored.Status, kKilledFolder);
    EXPECT_DOUBLE_EQ(stored.TimeReceived, 46000.5);
    EXPECT_EQ(Counts(inbox).Totals, (TFolderCounts{1, 1, 1}));
    EXPECT_EQ(Counts(inbox).Unread, (TFolderCounts{0, 1, 1}));

    // A second kill of the same record changes nothing.
    KillStoredMessage(inbox, unread.Position, 47000);
    inbox.ReadSelectedAt(stored, 0, unread.Position);
    EXPECT_DOUBLE_EQ(stored.TimeReceived, 46000.5);
    EXPECT_EQ(Counts(inbox).Totals, (TFolderCounts{1, 1, 1}));

    // Removing records takes them out of their folders' counts, leaving only the killed message.
    RemoveStoredMessage(inbox, deleted.Position);
    RemoveStoredMessage(inbox, read.Position);
    EXPECT_EQ(Counts(inbox).Totals, (TFolderCounts{0, 0, 1}));
    EXPECT_EQ(Counts(inbox).Unread, (TFolderCounts{0, 0, 1}));

    // Flags are ORed into the stored flags, so the second call keeps the first bit.
    AddMessageFlags(inbox, unread.Position, kComplaintSentFlag);
    AddMessageFlags(inbox, unread.Position, kErrorMessageSentFlag);
    EXPECT_EQ(inbox.FlagsAt(unread.Position), kComplaintSentFlag | kErrorMessageSentFlag);
}
