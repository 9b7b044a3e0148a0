#include "ui/main/login_dialog.h"

#include "storage/program_password.h"
#include "ui/common/byte_limit_validator.h"
#include "ui/common/qt_text.h"
#include "ui_login_dialog.h"

#include <QMessageBox>

namespace {

// The accounts file keeps the password in a 32-byte field with its terminating zero.
constexpr int kPasswordBytes = 31;

} // namespace

TfrmLogin::TfrmLogin(QWidget* parent) : QDialog(parent), Form(std::make_unique<Ui::frmLogin>())
{
    Form->setupUi(this);
    setWindowTitle(AppTitle());
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    LimitBytes(Form->edtPassword, kPasswordBytes);
    connect(Form->btnOK, &QPushButton::clicked, this, &TfrmLogin::btnOKClick);
    connect(Form->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TfrmLogin::~TfrmLogin() = default;

void TfrmLogin::btnOKClick()
{
    if (FromQString(Form->edtPassword->text()) == TProgramPassword().Get()) {
        accept();
        return;
    }
    Form->edtPassword->selectAll();
    QMessageBox::warning(this, AppTitle(), MessageText(1000));
    // The focus moved to the box and back, which may have dropped the selection.
    Form->edtPassword->setFocus();
    Form->edtPassword->selectAll();
}
