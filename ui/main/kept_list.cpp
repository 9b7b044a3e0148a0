/*
 * Holds the rows of one folder list together with the identity of each source file. It hands them
 * back only for the same account and kind, and only while every file still has its stamped
 * identity. Keep and Take forget the held rows before anything else, so at most one list is held.
 * Find lets read-mark and flag changes reach the held rows, and Restamp records the files after
 * such a change.
 */
#include "ui/main/kept_list.h"

#include "ui/main/node_kind.h"

bool FilesUnchanged(const TListStamp& stamp)
{
    for (const auto& [file, identity] : stamp)
        if (!(IdentityOf(file) == identity))
            return false;
    return true;
}

TListStamp StampOf(const std::vector<std::string>& files)
{
    TListStamp stamp;
    for (const std::string& file : files)
        stamp.emplace_back(file, IdentityOf(file));
    return stamp;
}

bool TKeptList::Keeps(int kind)
{
    return kind == kInboxNode || kind == kDeletedNode || kind == kKilledNode;
}

void TKeptList::Keep(std::int32_t account, int kind, std::vector<TMessageRow> rows, const TListOrder& order,
                     TListStamp stamp)
{
    // The rows of a view are not kept; what was kept before them stays.
    if (!Keeps(kind))
        return;
    Forget();
    // A list whose files already changed is not kept at all. The rows held before are gone as
    // well, since Forget already ran.
    if (!FilesUnchanged(stamp))
        return;
    Account = account;
    Kind = kind;
    Rows = std::move(rows);
    Order = order;
    Stamp = std::move(stamp);
    Held = true;
}

std::optional<TKeptList::TTaken> TKeptList::Take(std::int32_t account, int kind)
{
    if (!Held || account != Account || kind != Kind)
        return std::nullopt;
    // Stale rows of the asked-for node are dropped, so a later Take does not check them again.
    if (!FilesUnchanged(Stamp)) {
        Forget();
        return std::nullopt;
    }
    // Rows and stamp are moved out; Forget afterwards leaves the object empty, and Order is
    // copied.
    TTaken taken{std::move(Rows), Order, std::move(Stamp)};
    Forget();
    return taken;
}

void TKeptList::Restamp()
{
    for (auto& [file, identity] : Stamp)
        identity = IdentityOf(file);
}

TMessageRow* TKeptList::Find(std::int32_t account, std::int64_t position)
{
    if (!Held)
        return nullptr;
    for (TMessageRow& row : Rows)
        if (row.AccountId == account && row.Position == position)
            return &row;
    return nullptr;
}

void TKeptList::Forget()
{
    Held = false;
    Rows = {};
    Stamp.clear();
}
