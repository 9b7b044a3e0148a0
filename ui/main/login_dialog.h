#pragma once
#include <QDialog>

#include <memory>

namespace Ui {
class frmLogin;
}

// Asks for the start-up password; accepted only after the right one was entered.
class TfrmLogin : public QDialog {
    Q_OBJECT
public:
    explicit TfrmLogin(QWidget* parent = nullptr);
    ~TfrmLogin() override;

private:
    void btnOKClick();

    std::unique_ptr<Ui::frmLogin> Form;
};
