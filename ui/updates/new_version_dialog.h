#pragma once
#include <QDialog>

#include <memory>

class TSoftUpdatesInfoFile;
namespace Ui {
class frmHasNewVersionPrompt;
}

// Tells about a newer program: its version, date and notes, and where to get it.
class TfrmHasNewVersionPrompt : public QDialog {
    Q_OBJECT
public:
    explicit TfrmHasNewVersionPrompt(const TSoftUpdatesInfoFile& info, QWidget* parent = nullptr);
    ~TfrmHasNewVersionPrompt() override;

private:
    std::unique_ptr<Ui::frmHasNewVersionPrompt> Form;
};
