/*
 * Builds and updates the account tree. Each branch is made from kBranchNodes, whose Depth gives
 * the nesting. Every item stores its plain caption, account id and node kind in custom data roles.
 * The visible text is rebuilt from the stored caption plus an unread count, so renaming only
 * changes the stored caption and shows at the next UpdateCaptions. Nodes are found either by
 * account and kind or by a flat index: branch number times kBranchNodeCount plus the node's
 * position in the tree order that BranchNodes produces.
 */
#include "ui/main/account_tree.h"

#include "ui/common/pictures.h"
#include "ui/common/qt_text.h"
#include "ui/main/account_map.h"

#include <QHeaderView>

namespace {

// The roles start at Qt::UserRole, so they never collide with the display text. kCaptionRole keeps
// the caption without its count, which is why the text can be rebuilt repeatedly.
enum TNodeRole { kCaptionRole = Qt::UserRole, kAccountRole, kKindRole };

// Tree picture of a node from its counts.
int TreePictureIndex(TNodeKind kind, const TAccountInfo& account)
{
    // The account and inbox nodes change picture on unread inbox mail. The deleted and killed
    // nodes change on any stored message. Every other kind gets picture 6.
    switch (kind) {
    case kAccountNode:
        return account.Unread[kInboxFolder] > 0 ? 1 : 0;
    case kInboxNode:
        return account.Unread[kInboxFolder] > 0 ? 3 : 2;
    case kDeletedNode:
        return account.Totals[kDeletedFolder] > 0 ? 5 : 4;
    case kKilledNode:
        return account.Totals[kKilledFolder] > 0 ? 5 : 4;
    default:
        return 6;
    }
}

} // namespace

TAccountTree::TAccountTree(QWidget* parent) : QTreeWidget(parent)
{
    setHeaderHidden(true);
    setColumnCount(1);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setUniformRowHeights(true);
    header()->setStretchLastSection(true);
}

void TAccountTree::AddBranch(std::int32_t accountId, const std::string& name)
{
    // parents[d] holds the last item made at depth d, and a node at depth d hangs under
    // parents[d−1]. So kBranchNodes must list each parent before its children, with depths 0 to 2.
    QTreeWidgetItem* parents[3] = {};
    for (const TBranchNode& node : kBranchNodes) {
        const QString caption = node.Kind == kAccountNode
                                    ? (accountId == TAccountMap::kAllAccounts ? QStringLiteral("所有帐户") : ToQString(name))
                                    : QString::fromUtf8(node.Caption);
        auto* item = node.Depth == 0 ? new QTreeWidgetItem(this) : new QTreeWidgetItem(parents[node.Depth - 1]);
        item->setText(0, caption);
        item->setData(0, kCaptionRole, caption);
        item->setData(0, kAccountRole, accountId);
        item->setData(0, kKindRole, static_cast<int>(node.Kind));
        // Starting pictures only; UpdateCaptions replaces them from the counts.
        item->setIcon(0, TreePicture(node.Kind == kAccountNode ? 0 : node.Depth == 1 ? 4 : 6));
        parents[node.Depth] = item;
    }
    // All accounts opens with every sub-node shown; account branches stay collapsed.
    if (accountId == TAccountMap::kAllAccounts) {
        parents[0]->setExpanded(true);
        for (int i = 0; i < parents[0]->childCount(); ++i)
            parents[0]->child(i)->setExpanded(true);
    }
}

void TAccountTree::RemoveBranch(std::int32_t accountId)
{
    // Deleting a QTreeWidgetItem deletes its children too, so this removes the whole branch; when
    // no branch exists, the pointer is null and the delete does nothing.
    delete BranchRoot(accountId);
}

void TAccountTree::RenameBranch(std::int32_t accountId, const std::string& name)
{
    if (QTreeWidgetItem* root = BranchRoot(accountId))
        root->setData(0, kCaptionRole, ToQString(name));
}

void TAccountTree::UpdateCaptions(const TAccountInfo& account)
{
    QTreeWidgetItem* root = BranchRoot(account.Id);
    if (!root)
        return;
    for (QTreeWidgetItem* item : BranchNodes(root)) {
        const TNodeKind kind = KindOf(item);
        QString caption = item->data(0, kCaptionRole).toString();
        int unread = 0;
        // The account node shows the inbox's unread count, view kinds show no count, and folder
        // kinds show their own folder's count. Example: 3 unread messages give "caption(3)" in
        // bold, and 0 unread gives the plain caption in normal weight.
        if (kind == kAccountNode)
            unread = account.Unread[kInboxFolder];
        else if (!IsViewKind(kind))
            unread = account.Unread[FolderOfKind(kind)];
        if (unread > 0)
            caption += QStringLiteral("(%1)").arg(unread);
        item->setText(0, caption);
        QFont font = item->font(0);
        font.setBold(unread > 0);
        item->setFont(0, font);
        item->setIcon(0, TreePicture(TreePictureIndex(kind, account)));
    }
}

std::int32_t TAccountTree::SelectedAccount() const
{
    const QTreeWidgetItem* item = currentItem();
    // Uses -2 because -1 already means all accounts.
    return item ? AccountOf(item) : -2;
}

TNodeKind TAccountTree::SelectedKind() const
{
    const QTreeWidgetItem* item = currentItem();
    return item ? KindOf(item) : kAccountNode;
}

bool TAccountTree::SelectNodeIndex(int index)
{
    // The index is split into a branch and a position. Example with kBranchNodeCount 12: index 27
    // is branch 2, node 3.
    if (index < 0 || index / kBranchNodeCount >= topLevelItemCount())
        return false;
    setCurrentItem(BranchNodes(topLevelItem(index / kBranchNodeCount))[index % kBranchNodeCount]);
    return true;
}

int TAccountTree::SelectedNodeIndex() const
{
    const QTreeWidgetItem* item = currentItem();
    if (!item)
        return -1;
    const QTreeWidgetItem* root = item;
    // Climbs to the top-level item, which is the branch root whose position gives the branch
    // number.
    while (root->parent())
        root = root->parent();
    // The const_cast only lets the non-const BranchNodes read the branch; nothing is changed.
    const auto nodes = BranchNodes(const_cast<QTreeWidgetItem*>(root));
    for (int i = 0; i < kBranchNodeCount; ++i)
        if (nodes[i] == item)
            return indexOfTopLevelItem(const_cast<QTreeWidgetItem*>(root)) * kBranchNodeCount + i;
    return -1;
}

void TAccountTree::SelectNode(std::int32_t accountId, TNodeKind kind)
{
    // When several nodes share the kind, the last one in tree order ends up selected.
    if (QTreeWidgetItem* root = BranchRoot(accountId))
        for (QTreeWidgetItem* item : BranchNodes(root))
            if (KindOf(item) == kind)
                setCurrentItem(item);
}

std::int32_t TAccountTree::AccountOf(const QTreeWidgetItem* item)
{
    return item->data(0, kAccountRole).toInt();
}

TNodeKind TAccountTree::KindOf(const QTreeWidgetItem* item)
{
    return static_cast<TNodeKind>(item->data(0, kKindRole).toInt());
}

QTreeWidgetItem* TAccountTree::BranchRoot(std::int32_t accountId) const
{
    for (int i = 0; i < topLevelItemCount(); ++i)
        if (AccountOf(topLevelItem(i)) == accountId)
            return topLevelItem(i);
    return nullptr;
}

std::array<QTreeWidgetItem*, kBranchNodeCount> TAccountTree::BranchNodes(QTreeWidgetItem* root) const
{
    // Walks exactly two levels below the root, matching depths 0 to 2; slots not reached stay
    // null.
    std::array<QTreeWidgetItem*, kBranchNodeCount> nodes{};
    int n = 0;
    nodes[n++] = root;
    for (int i = 0; i < root->childCount(); ++i) {
        QTreeWidgetItem* folder = root->child(i);
        nodes[n++] = folder;
        for (int j = 0; j < folder->childCount(); ++j)
            nodes[n++] = folder->child(j);
    }
    return nodes;
}
