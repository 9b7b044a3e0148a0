#pragma once
#include <QDialog>

#include <memory>
#include <string>

namespace Ui {
class frmAddEditComplaintsFile;
}

// Adds (empty path) or edits a complaint or error-message template; on OK the
// template is saved and Path() names its file.
class TfrmAddEditComplaintsFile : public QDialog {
    Q_OBJECT
public:
    TfrmAddEditComplaintsFile(QWidget* parent, const std::string& path = {});
    ~TfrmAddEditComplaintsFile() override;

    const std::string& Path() const { return SavedPath; }

private:
    void OkClicked();

    std::unique_ptr<Ui::frmAddEditComplaintsFile> Form;
    std::string SavedPath;
};
