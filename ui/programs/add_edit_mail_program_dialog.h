#pragma once
#include "storage/program_record.h"

#include <QDialog>

#include <cstdint>
#include <memory>

namespace Ui {
class TfrmAddEditMailProgram;
}

// Adds a mail program (id -1) or edits the one with the id. The name and start folder
// follow the target while they hold what the target gave them.
class TfrmAddEditMailProgram : public QDialog {
    Q_OBJECT
public:
    TfrmAddEditMailProgram(QWidget* parent, std::int32_t id);
    ~TfrmAddEditMailProgram() override;

    std::int32_t ProgramId() const { return Id; }

private:
    void NormalizeTarget();
    void TargetLeft();
    void btnBrowseClick();
    void btnTestClick();
    void btnOKClick();

    std::unique_ptr<Ui::TfrmAddEditMailProgram> Form;
    TProgramRecord Entry;
    std::int32_t Id;
};
