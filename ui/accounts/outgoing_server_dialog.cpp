/*
 * Asks whether the outgoing server logs in like the incoming one or with its own user name and
 * password. It gives the choice back through SameAsIncoming, UserName and Password after closing.
 * OK accepts without checks.
 */
#include "ui/accounts/outgoing_server_dialog.h"

#include "storage/account_record.h"
#include "ui/common/byte_limit_validator.h"
#include "ui/common/qt_text.h"
#include "ui_outgoing_server_dialog.h"

TfrmOutgoingServerProperties::TfrmOutgoingServerProperties(QWidget* parent, bool sameAsIncoming,
                                                           const std::string& userName, const std::string& password)
    : QDialog(parent), Form(std::make_unique<Ui::frmOutgoingServerProperties>())
{
    Form->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // Typed text is capped at one byte under the record's user name and password sizes.
    LimitBytes(Form->edtOutgoingUserName, TAccountRecord::kUserNameSize - 1);
    LimitBytes(Form->edtOutgoingPassword, TAccountRecord::kPasswordSize - 1);
    (sameAsIncoming ? Form->optOutgoingSameAsIncoming : Form->optLoginType)->setChecked(true);
    Form->edtOutgoingUserName->setText(ToQString(userName));
    Form->edtOutgoingPassword->setText(ToQString(password));
    // Only optLoginType is watched. toggled fires on both checking and unchecking, so picking the
    // other option also runs UpdateEnabling.
    connect(Form->optLoginType, &QRadioButton::toggled, this, [this] { UpdateEnabling(); });
    connect(Form->btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(Form->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    UpdateEnabling();
}

TfrmOutgoingServerProperties::~TfrmOutgoingServerProperties() = default;

bool TfrmOutgoingServerProperties::SameAsIncoming() const
{
    return Form->optOutgoingSameAsIncoming->isChecked();
}

std::string TfrmOutgoingServerProperties::UserName() const
{
    return FromQString(Form->edtOutgoingUserName->text());
}

std::string TfrmOutgoingServerProperties::Password() const
{
    return FromQString(Form->edtOutgoingPassword->text());
}

void TfrmOutgoingServerProperties::UpdateEnabling()
{
    // The user name and password boxes and their labels are usable only with the own-login option.
    // Their texts are kept either way, so switching back shows them again.
    const bool own = Form->optLoginType->isChecked();
    for (QWidget* w : {static_cast<QWidget*>(Form->edtOutgoingUserName), static_cast<QWidget*>(Form->edtOutgoingPassword),
                       static_cast<QWidget*>(Form->lblOutgoingUserName),
                       static_cast<QWidget*>(Form->lblOutgoingPassword)})
        w->setEnabled(own);
}
