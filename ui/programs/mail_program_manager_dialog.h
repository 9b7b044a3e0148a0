#pragma once
#include <QDialog>

#include <cstdint>
#include <memory>

class QTreeWidgetItem;
namespace Ui {
class TfrmMailProgramManager;
}

// Lists the mail programs with the default one marked; adds, edits, deletes them,
// chooses the default and searches for installed ones.
class TfrmMailProgramManager : public QDialog {
    Q_OBJECT
public:
    explicit TfrmMailProgramManager(QWidget* parent = nullptr);
    ~TfrmMailProgramManager() override;

    // Something was added, changed or deleted: the run menus need rebuilding.
    bool Changed() const { return Modified; }

private:
    void Fill();
    QTreeWidgetItem* AddRow(std::int32_t id);
    void ShowRow(QTreeWidgetItem* item, std::int32_t id);
    void ShowDefaultMark(std::int32_t defaultId);
    void SelectRow(QTreeWidgetItem* item);
    void UpdateButtons();
    void btnAddClick();
    void btnPropertiesClick();
    void btnDeleteClick();
    void btnSetDefaultClick();
    void btnSearchClick();

    std::unique_ptr<Ui::TfrmMailProgramManager> Form;
    bool Modified = false;
};
