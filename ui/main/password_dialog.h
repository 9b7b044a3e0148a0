#pragma once
#include <QDialog>

#include <memory>

namespace Ui {
class frmPassword;
}

// Changes the start-up password: the old one first when one is set, then the new one
// twice. An empty new password removes the protection. Accepted once it is stored.
class TfrmPassword : public QDialog {
    Q_OBJECT
public:
    explicit TfrmPassword(QWidget* parent = nullptr);
    ~TfrmPassword() override;

private:
    void btnOKClick();
    void Refuse(int message, class QLineEdit* edit);

    std::unique_ptr<Ui::frmPassword> Form;
};
