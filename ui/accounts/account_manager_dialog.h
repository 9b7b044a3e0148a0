#pragma once
#include <QDialog>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QTreeWidgetItem;
namespace Ui {
class TfrmAccountManager;
}

// Lists every account with its active mark and opens the other account dialogs.
// Ticking or clearing the mark writes it at once. After closing it says which accounts
// became active, stopped being active, or changed and stay active.
class TfrmAccountManager : public QDialog {
    Q_OBJECT
public:
    // releaseAccount: called before an account's files are deleted, so that whoever
    // holds them open lets go.
    explicit TfrmAccountManager(QWidget* parent, std::function<void(std::int32_t)> releaseAccount = {});
    ~TfrmAccountManager() override;

    std::vector<std::int32_t> AddedAccounts() const { return Added; }
    std::vector<std::int32_t> RemovedAccounts() const { return Removed; }
    std::vector<std::int32_t> ChangedAccounts() const { return Changed; }

protected:
    void done(int result) override;

private:
    void Fill();
    QTreeWidgetItem* AddRow(std::int32_t id);
    void ShowRow(QTreeWidgetItem* item, std::int32_t id);
    void SelectRow(QTreeWidgetItem* item);
    void UpdateButtons();
    void RowChanged(QTreeWidgetItem* item, int column);
    void btnAddClick();
    void btnPropertiesClick();
    void btnDeleteClick();
    void btnImportClick();
    void Report();

    std::unique_ptr<Ui::TfrmAccountManager> Form;
    std::function<void(std::int32_t)> ReleaseAccount;
    std::vector<std::int32_t> ActiveAtStart;
    std::vector<std::int32_t> Added, Removed, Changed;
    bool Filling = false;
    bool Modified = false;
};
