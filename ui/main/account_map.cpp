/*
 * Keeps each account's folder counts together with a running sum in AllAccounts, so every add,
 * remove, move or clear adjusts both the account and the sum. Inbox files open lazily through
 * InboxFile and are queued in OpenOrder, oldest first. Once MaxOpen files are open, the oldest one
 * has its counts written and is closed before another opens. Counts are written into a file's
 * header when it is evicted or closed, when WriteCounts is called, and in the destructor.
 */
#include "ui/main/account_map.h"

#include "app/global_names.h"
#include "app/utilities.h"

#include <algorithm>

TAccountMap::TAccountMap()
{
    // AllAccounts is not stored in Accounts; Find returns it for kAllAccounts, and it holds only
    // the sums.
    AllAccounts.Id = kAllAccounts;
}

TAccountMap::~TAccountMap()
{
    WriteCounts();
}

TAccountInfo& TAccountMap::Add(std::int32_t id, const std::string& name)
{
    // Re-adding an id first removes the old entry, so its counts leave the sum and its id leaves
    // Order; without this the sum would count it twice.
    if (Accounts.count(id))
        Remove(id);
    auto info = std::make_unique<TAccountInfo>();
    info->Id = id;
    info->Name = name;
    TAccountInfo& account = *info;
    Accounts[id] = std::move(info);
    Order.push_back(id);
    // An account without an inbox file keeps zero counts.
    if (FileExists(InboxFilePath(id)))
        InboxFile(account).ReadFolderCounts(account.Totals, account.Unread);
    for (int f = 0; f < 3; ++f) {
        AllAccounts.Totals[f] += account.Totals[f];
        AllAccounts.Unread[f] += account.Unread[f];
    }
    return account;
}

void TAccountMap::Remove(std::int32_t id, bool writeCounts)
{
    auto found = Accounts.find(id);
    if (found == Accounts.end())
        return;
    TAccountInfo& account = *found->second;
    for (int f = 0; f < 3; ++f) {
        AllAccounts.Totals[f] -= account.Totals[f];
        AllAccounts.Unread[f] -= account.Unread[f];
    }
    if (writeCounts)
        CloseInbox(account);
    else {
        OpenOrder.remove(id);
        account.Inbox.reset();
    }
    // The id is always in Order here, because Add put it there and the lookup above succeeded.
    Order.erase(std::find(Order.begin(), Order.end(), id));
    Accounts.erase(found);
}

TAccountInfo* TAccountMap::Find(std::int32_t id)
{
    if (id == kAllAccounts)
        return &AllAccounts;
    auto found = Accounts.find(id);
    return found == Accounts.end() ? nullptr : found->second.get();
}

TInboxFile& TAccountMap::InboxFile(TAccountInfo& account)
{
    if (account.Inbox)
        return *account.Inbox;
    // A loop rather than a single eviction, so a lowered MaxOpen closes several files. Example:
    // MaxOpen 2 and OpenOrder {5, 7}: account 5 is written and closed, the new file opens, and
    // OpenOrder becomes {7, new}.
    while (static_cast<int>(OpenOrder.size()) >= MaxOpen) {
        TAccountInfo* oldest = Find(OpenOrder.front());
        OpenOrder.pop_front();
        // An id whose account is gone or whose file is already closed is just dropped from the
        // queue.
        if (oldest && oldest->Inbox) {
            WriteCountsOf(*oldest);
            oldest->Inbox.reset();
        }
    }
    account.Inbox = std::make_unique<TInboxFile>(account.Id);
    // The first list of the account scans every record: its pages are mapped meanwhile.
    account.Inbox->MapAhead();
    OpenOrder.push_back(account.Id);
    return *account.Inbox;
}

void TAccountMap::CloseInbox(TAccountInfo& account)
{
    if (!account.Inbox)
        return;
    WriteCountsOf(account);
    account.Inbox.reset();
    OpenOrder.remove(account.Id);
}

void TAccountMap::WriteCounts()
{
    // Writes and flushes counts without closing anything; OpenOrder is left unchanged.
    for (std::int32_t id : OpenOrder)
        if (TAccountInfo* account = Find(id); account && account->Inbox)
            WriteCountsOf(*account);
}

void TAccountMap::WriteCountsOf(TAccountInfo& account)
{
    account.Inbox->WriteFolderCounts(account.Totals, account.Unread);
    account.Inbox->Flush();
}

void TAccountMap::Count(TAccountInfo& account, int from, int to, bool unread)
{
    for (TAccountInfo* info : {&account, &AllAccounts}) {
        // An index outside 0–2, such as -1, means no folder on that side. Example: an unread
        // message moving from folder 0 to folder 2 gives Totals[0]−1, Unread[0]−1, Totals[2]+1 and
        // Unread[2]+1, on both the account and AllAccounts.
        if (from >= 0 && from < 3) {
            --info->Totals[from];
            if (unread)
                --info->Unread[from];
        }
        if (to >= 0 && to < 3) {
            ++info->Totals[to];
            if (unread)
                ++info->Unread[to];
        }
    }
}

void TAccountMap::ClearFolderCounts(TAccountInfo& account, std::uint8_t folder)
{
    // For all accounts, every account's folder is zeroed, and AllAccounts itself is zeroed below.
    // For a single account, its share is first taken out of the sum.
    if (account.Id == kAllAccounts) {
        for (auto& [id, info] : Accounts)
            info->Totals[folder] = info->Unread[folder] = 0;
    } else {
        AllAccounts.Totals[folder] -= account.Totals[folder];
        AllAccounts.Unread[folder] -= account.Unread[folder];
    }
    account.Totals[folder] = account.Unread[folder] = 0;
}
