#pragma once
#include "storage/inbox_file.h"

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

// What the main window keeps of one active account (id -1: all accounts together).
struct TAccountInfo {
    std::int32_t Id = -1;
    std::string Name;
    TFolderCounts Totals{};
    TFolderCounts Unread{};
    std::unique_ptr<TInboxFile> Inbox;
};

// The active accounts with their folder counts and inbox files. Inbox files open on
// demand and at most MaxOpen stay open: the one opened first is closed first, with its
// counts written into its header. Counts are kept here so that captions and panels
// never scan a file.
class TAccountMap {
public:
    static constexpr std::int32_t kAllAccounts = -1;

    TAccountMap();
    // Writes every open inbox file's counts back.
    ~TAccountMap();

    void SetMaxOpen(int count) { MaxOpen = count < 1 ? 1 : count; }

    // Adds (or replaces) an account; its counts are read from its inbox file's header
    // and added to all accounts.
    TAccountInfo& Add(std::int32_t id, const std::string& name);
    // Takes the account away: its counts leave all accounts, its inbox file is closed
    // with its counts written (writeCounts false: the file is going away).
    void Remove(std::int32_t id, bool writeCounts = true);
    TAccountInfo* Find(std::int32_t id);
    TAccountInfo& All() { return AllAccounts; }
    // The accounts in the order they were added (accounts-file order).
    const std::vector<std::int32_t>& Ids() const { return Order; }

    // The account's inbox file, opened on demand.
    TInboxFile& InboxFile(TAccountInfo& account);
    // Closes the account's inbox file when it is open, writing its counts.
    void CloseInbox(TAccountInfo& account);
    // Writes every open inbox file's counts.
    void WriteCounts();
    int OpenCount() const { return static_cast<int>(OpenOrder.size()); }

    // A message moved: its share leaves folder from and joins folder to (either -1 for
    // none), for the account and all accounts.
    void Count(TAccountInfo& account, int from, int to, bool unread);
    // The folder is emptied on one account (or every account for all accounts).
    void ClearFolderCounts(TAccountInfo& account, std::uint8_t folder);

private:
    void WriteCountsOf(TAccountInfo& account);

    std::map<std::int32_t, std::unique_ptr<TAccountInfo>> Accounts;
    std::vector<std::int32_t> Order;
    TAccountInfo AllAccounts;
    std::list<std::int32_t> OpenOrder;
    int MaxOpen = 10;
};
