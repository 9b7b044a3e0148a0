/*
 * Changes the start-up password over two pages. The old-password page comes first when a password
 * is stored; otherwise the new-password page shows. On the old page, OK advances only when the
 * entry matches the stored password. On the new page, OK needs both entries equal, then stores the
 * password and accepts only if storing succeeds.
 */
#include "ui/main/password_dialog.h"
#include "ui_password_dialog.h"

#include "storage/program_password.h"
#include "ui/common/byte_limit_validator.h"
#include "ui/common/help.h"
#include "ui/common/qt_text.h"

#include <QMessageBox>

namespace {

// The accounts file keeps the password in a 32-byte field with its terminating zero.
constexpr int kPasswordBytes = 31;
constexpr int kHelpTopic = 1001;

} // namespace

TfrmPassword::TfrmPassword(QWidget* parent) : QDialog(parent), Form(std::make_unique<Ui::frmPassword>())
{
    Form->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // The limit counts bytes, not characters, on all three edits.
    for (QLineEdit* edit : {Form->edtOldPassword, Form->edtNewPassword, Form->edtRepeatPassword})
        LimitBytes(edit, kPasswordBytes);
    // An empty stored password means no protection, so there is no old password to ask for.
    const bool protectedNow = !TProgramPassword().Get().empty();
    Form->pgctrPassword->setCurrentWidget(protectedNow ? Form->tbshtOldPassword : Form->tbshtNewPassword);
    (protectedNow ? Form->edtOldPassword : Form->edtNewPassword)->setFocus();
    connect(Form->btnOK, &QPushButton::clicked, this, &TfrmPassword::btnOKClick);
    connect(Form->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(Form->btnHelp, &QPushButton::clicked, this, [] { ShowHelpTopic(kHelpTopic); });
}

TfrmPassword::~TfrmPassword() = default;

void TfrmPassword::btnOKClick()
{
    if (Form->pgctrPassword->currentWidget() == Form->tbshtOldPassword) {
        // The entry is compared as converted bytes, the same form the password is stored in.
        if (FromQString(Form->edtOldPassword->text()) != TProgramPassword().Get()) {
            Refuse(1000, Form->edtOldPassword);
            return;
        }
        Form->pgctrPassword->setCurrentWidget(Form->tbshtNewPassword);
        Form->edtNewPassword->setFocus();
        return;
    }
    // On a mismatch, the repeat field is emptied and the focus goes back to the new entry with its
    // text selected.
    if (Form->edtNewPassword->text() != Form->edtRepeatPassword->text()) {
        Form->edtRepeatPassword->clear();
        Refuse(1001, Form->edtNewPassword);
        return;
    }
    // If Set fails, the dialog stays open.
    if (TProgramPassword().Set(FromQString(Form->edtNewPassword->text())))
        accept();
}

void TfrmPassword::Refuse(int message, QLineEdit* edit)
{
    QMessageBox::warning(this, AppTitle(), MessageText(message));
    edit->setFocus();
    edit->selectAll();
}
