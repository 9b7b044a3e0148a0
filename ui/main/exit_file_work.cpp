/*
 * Empties the deleted and killed folders of each account's inbox when the exit settings ask for
 * it, stores the folder counts in the inbox header, and compacts the inbox, the account's UIDL
 * file, and then the accounts and programs files, each only when its own check finds it due. All
 * the files are judged by the one ratio read from the settings. For each inbox the order is clear,
 * write the counts, compact, read the counts back, then flush.
 */
#include "ui/main/exit_file_work.h"

#include "app/settings.h"
#include "storage/accounts_file.h"
#include "storage/programs_file.h"
#include "storage/uidl_file.h"
#include "ui/main/account_map.h"

namespace {

// The ratio is set on the file first because NeedsCompacting is asked right after and judges by
// it.
void CompactWhenDue(TDataFileWithManyRecords& file, double ratio)
{
    file.CompactRatio = ratio;
    if (file.NeedsCompacting())
        file.Compact();
}

} // namespace

void TidyFilesOnExit(TAccountMap& accounts)
{
    TSettings settings;
    const double ratio = settings.RequireCompressingRatio();
    const bool clearDeleted = settings.ClearDeletedMessageOnExit();
    const bool clearKilled = settings.ClearKilledMessageOnExit();
    for (std::int32_t id : accounts.Ids()) {
        TAccountInfo& account = *accounts.Find(id);
        TInboxFile& inbox = accounts.InboxFile(account);
        // Both folders take the same steps. Clearing a folder also zeroes the account's counts for
        // it, so the header written next matches the emptied folder.
        for (const auto& [clear, folder] : {std::pair{clearDeleted, kDeletedFolder}, std::pair{clearKilled, kKilledFolder}})
            if (clear) {
                inbox.ClearFolder(folder);
                accounts.ClearFolderCounts(account, folder);
            }
        inbox.WriteFolderCounts(account.Totals, account.Unread);
        CompactWhenDue(inbox, ratio);
        // Compacting recounts the folders; the counts written when the file closes
        // must be those.
        inbox.ReadFolderCounts(account.Totals, account.Unread);
        inbox.Flush();
        // The account's UIDL file is opened by id and compacted with the same ratio as its inbox.
        TUidlFile uidl(id);
        CompactWhenDue(uidl, ratio);
    }
    TAccountsFile accountsFile;
    CompactWhenDue(accountsFile, ratio);
    TProgramsFile programs;
    CompactWhenDue(programs, ratio);
}
