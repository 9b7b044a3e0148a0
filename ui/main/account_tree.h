#pragma once
#include "ui/main/node_kind.h"

#include <QTreeWidget>

#include <array>
#include <cstdint>
#include <string>

struct TAccountInfo;

// The account tree: the all-accounts branch, then a branch of twelve nodes per active
// account in accounts-file order. Captions carry unread counts; nodes with unread mail
// are bold.
class TAccountTree : public QTreeWidget {
    Q_OBJECT
public:
    explicit TAccountTree(QWidget* parent = nullptr);

    // A new branch at the end (all accounts: id -1, first).
    void AddBranch(std::int32_t accountId, const std::string& name);
    void RemoveBranch(std::int32_t accountId);
    void RenameBranch(std::int32_t accountId, const std::string& name);
    // Captions, fonts and pictures of the account's branch from its counts.
    void UpdateCaptions(const TAccountInfo& account);

    // The selected node's account and kind; id -2 when nothing is selected.
    std::int32_t SelectedAccount() const;
    TNodeKind SelectedKind() const;
    // Selects the node with that index counted over every node from the top (the
    // first node of a branch is at 12 × its branch number); false when there is none.
    bool SelectNodeIndex(int index);
    // The index SelectNodeIndex takes, of the selected node; -1 without one.
    int SelectedNodeIndex() const;
    void SelectNode(std::int32_t accountId, TNodeKind kind);

    static std::int32_t AccountOf(const QTreeWidgetItem* item);
    static TNodeKind KindOf(const QTreeWidgetItem* item);

private:
    QTreeWidgetItem* BranchRoot(std::int32_t accountId) const;
    // The branch's nodes in tree order.
    std::array<QTreeWidgetItem*, kBranchNodeCount> BranchNodes(QTreeWidgetItem* root) const;
};
