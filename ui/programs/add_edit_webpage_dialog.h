#pragma once
#include "storage/program_record.h"

#include <QDialog>

#include <cstdint>
#include <memory>

namespace Ui {
class TfrmAddEditWebpage;
}

// Adds a web page (id -1) or edits the one with the id.
class TfrmAddEditWebpage : public QDialog {
    Q_OBJECT
public:
    TfrmAddEditWebpage(QWidget* parent, std::int32_t id);
    ~TfrmAddEditWebpage() override;

    // The entry written after OK.
    std::int32_t ProgramId() const { return Id; }

private:
    void btnOKClick();

    std::unique_ptr<Ui::TfrmAddEditWebpage> Form;
    TProgramRecord Entry;
    std::int32_t Id;
};
