#pragma once
#include <QDialog>

#include <cstdint>
#include <memory>

class QTreeWidgetItem;
namespace Ui {
class TfrmWebpageManager;
}

// Lists the web pages; adds, edits, renames in place and deletes them.
class TfrmWebpageManager : public QDialog {
    Q_OBJECT
public:
    explicit TfrmWebpageManager(QWidget* parent = nullptr);
    ~TfrmWebpageManager() override;

    // Something was added, changed or deleted: the browse menus need rebuilding.
    bool Changed() const { return Modified; }

private:
    void Fill();
    void ShowRow(QTreeWidgetItem* item, std::int32_t id);
    void SelectRow(QTreeWidgetItem* item);
    void UpdateButtons();
    void Renamed(QTreeWidgetItem* item, int column);
    void btnAddClick();
    void btnPropertiesClick();
    void btnDeleteClick();

    std::unique_ptr<Ui::TfrmWebpageManager> Form;
    bool Filling = false;
    bool Modified = false;
};
