#pragma once
#include "storage/inbox_file.h"

#include <cstdint>

// The kinds of the account tree's nodes. Kinds 0-2 are folders; 3-8 views of the inbox,
// 9 and 10 views of the killed folder.
enum TNodeKind : std::int8_t {
    kAccountNode = -1,
    kInboxNode = 0,
    kDeletedNode = 1,
    kKilledNode = 2,
    kInboxRecentNode = 3,
    kSpamNode = 4,
    kSuspiciousNode = 5,
    kSpamOrSuspiciousNode = 6,
    kFromFriendNode = 7,
    kInboxUnreadNode = 8,
    kKilledRecentNode = 9,
    kKilledUnreadNode = 10,
};

// One node of an account's branch, in tree order.
struct TBranchNode {
    const char* Caption;
    TNodeKind Kind;
    int Depth; // 0 the branch root, 1 a folder, 2 a view
};
// Every branch has exactly these twelve nodes; the root's caption is the account name.
constexpr int kBranchNodeCount = 12;
extern const TBranchNode kBranchNodes[kBranchNodeCount];

// Which records a node lists.
struct TNodeFilter {
    TFolderSet Folders;
    bool MarkFilter = false;
    std::uint16_t MarkMask = 0;
    bool Recent = false;
    bool UnreadOnly = false;
};

bool IsViewKind(int kind);
// The folder a node lists (views: the folder they filter).
std::uint8_t FolderOfKind(int kind);
TNodeFilter FilterOfKind(int kind);
// Whether a message just stored in folder with these flags joins the list of a node
// of this kind at once.
bool JoinsListOnArrival(int kind, std::uint8_t folder, std::uint16_t flags);
// Whether a message that was in folder leaves the list of a node of this kind at once
// when it is killed or removed.
bool LeavesListOnMove(int kind, std::uint8_t folder);
// Whether clearing folder empties the list of a node of this kind.
bool ListedFolderCleared(int kind, std::uint8_t folder);
