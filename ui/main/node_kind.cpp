/*
 * Maps each account-tree node kind to what its list holds. kBranchNodes gives every node's
 * caption, kind and depth in tree order. FilterOfKind turns a kind into a folder set and mark
 * filter. The three predicates decide whether a node's list changes at once when a message
 * arrives, moves, or its folder is cleared. FolderOfKind is shared by FilterOfKind and
 * ListedFolderCleared, tying each kind to one folder.
 */
#include "ui/main/node_kind.h"

// Row order is tree order, and each depth-2 view follows the depth-1 folder it filters.
const TBranchNode kBranchNodes[kBranchNodeCount] = {
    {"", kAccountNode, 0},
    {"收件箱", kInboxNode, 1},
    {"最新邮件", kInboxRecentNode, 2},
    {"未读邮件", kInboxUnreadNode, 2},
    {"来自朋友邮件", kFromFriendNode, 2},
    {"垃圾邮件", kSpamNode, 2},
    {"可疑邮件", kSuspiciousNode, 2},
    {"垃圾及可疑邮件", kSpamOrSuspiciousNode, 2},
    {"已杀除邮件", kKilledNode, 1},
    {"最新邮件", kKilledRecentNode, 2},
    {"未读邮件", kKilledUnreadNode, 2},
    {"已删除邮件", kDeletedNode, 1},
};

bool IsViewKind(int kind)
{
    // This relies on enum values 3 through 10 being exactly the views.
    return kind >= kInboxRecentNode && kind <= kKilledUnreadNode;
}

std::uint8_t FolderOfKind(int kind)
{
    if (kind == kDeletedNode)
        return kDeletedFolder;
    if (kind == kKilledNode || kind == kKilledRecentNode || kind == kKilledUnreadNode)
        return kKilledFolder;
    // Every other kind, including kAccountNode, falls to the inbox.
    return kInboxFolder;
}

TNodeFilter FilterOfKind(int kind)
{
    TNodeFilter filter;
    filter.Folders.set(FolderOfKind(kind));
    switch (kind) {
    case kSpamNode:
        filter.MarkMask = kSpamFlag;
        break;
    case kSuspiciousNode:
        filter.MarkMask = kSuspiciousFlag;
        break;
    case kSpamOrSuspiciousNode:
        filter.MarkMask = kSpamFlag | kSuspiciousFlag;
        break;
    case kFromFriendNode:
        filter.MarkMask = kFromFriendFlag;
        break;
    default:
        break;
    }
    // MarkFilter is on only for the four mark kinds. Example: spam-or-suspicious gets a mask of
    // both bits.
    filter.MarkFilter = filter.MarkMask != 0;
    filter.Recent = kind == kInboxRecentNode || kind == kKilledRecentNode;
    filter.UnreadOnly = kind == kInboxUnreadNode || kind == kKilledUnreadNode;
    return filter;
}

// Recent and unread views join on any arrival in their folder. Mark views also need a mark bit.
// Example: kSpamOrSuspiciousNode with an inbox message carrying only the suspicious flag gives
// true. Deleted and account nodes never join.
bool JoinsListOnArrival(int kind, std::uint8_t folder, std::uint16_t flags)
{
    switch (kind) {
    case kInboxNode:
    case kInboxRecentNode:
    case kInboxUnreadNode:
        return folder == kInboxFolder;
    case kSpamNode:
        return folder == kInboxFolder && (flags & kSpamFlag);
    case kSuspiciousNode:
        return folder == kInboxFolder && (flags & kSuspiciousFlag);
    case kSpamOrSuspiciousNode:
        return folder == kInboxFolder && (flags & (kSpamFlag | kSuspiciousFlag));
    case kFromFriendNode:
        return folder == kInboxFolder && (flags & kFromFriendFlag);
    case kKilledNode:
    case kKilledRecentNode:
    case kKilledUnreadNode:
        return folder == kKilledFolder;
    default:
        return false;
    }
}

bool LeavesListOnMove(int kind, std::uint8_t folder)
{
    if (kind == kDeletedNode)
        return folder == kDeletedFolder;
    // This covers the inbox node and kinds 3 to 8, its views. Example: kSpamNode (4) with the
    // inbox gives true, while kKilledRecentNode (9) is above the range and gives false.
    return folder == kInboxFolder && kind >= kInboxNode && kind != kKilledNode && kind <= kInboxUnreadNode;
}

bool ListedFolderCleared(int kind, std::uint8_t folder)
{
    // Views count as their folder, so clearing the killed folder also empties both killed views.
    // The account node never empties.
    return kind != kAccountNode && FolderOfKind(kind) == folder;
}
