/*
 * Edits an account's incoming and outgoing server hosts and its login. The outgoing login is held
 * in members that only the outgoing-server dialog changes. Load sets the check boxes in every mode
 * but fills the text fields and the outgoing login only in EditAccountMode. Validate trims the
 * hosts, requires an incoming host and user name, and rejects a host and user pair that another
 * account already uses. Save copies the widgets and members into the TAccountRecord.
 */
#include "ui/accounts/account_mail_server_info_frame.h"

#include "storage/accounts_file.h"
#include "ui/accounts/outgoing_server_dialog.h"
#include "ui/common/byte_limit_validator.h"
#include "ui/common/qt_text.h"
#include "ui_account_mail_server_info_frame.h"

TfraAccountMailServerInfo::TfraAccountMailServerInfo(QWidget* parent)
    : QWidget(parent), Form(std::make_unique<Ui::TfraAccountMailServerInfo>())
{
    Form->setupUi(this);
    LimitBytes(Form->edtIncomingHost, TAccountRecord::kHostSize - 1);
    LimitBytes(Form->edtIncomingUserName, TAccountRecord::kUserNameSize - 1);
    LimitBytes(Form->edtIncomingPassword, TAccountRecord::kPasswordSize - 1);
    LimitBytes(Form->edtOutgoingHost, TAccountRecord::kHostSize - 1);
    connect(Form->btnOutgoingServerSetup, &QPushButton::clicked, this,
            &TfraAccountMailServerInfo::btnOutgoingServerSetupClick);
}

TfraAccountMailServerInfo::~TfraAccountMailServerInfo() = default;

void TfraAccountMailServerInfo::Load(const TAccountRecord& record, TFrameMode mode)
{
    Form->chkIncomingUseSecurePasswordAuth->setChecked(record.IncomingUseSecurePasswordAuth);
    // Only the value 1 counts as checked; Save writes 1 or 0.
    Form->chkOutgoingServerRequiresAuthentication->setChecked(record.OutgoingServerRequiresAuthentication == 1);
    Form->chkIncomingSecureConnection->setChecked(record.IncomingSecureConnection);
    Form->chkOutgoingSecureConnection->setChecked(record.OutgoingSecureConnection);
    OutgoingSameAsIncoming = record.OutgoingSameAsIncoming;
    // In other modes the text fields and the outgoing user name and password stay as they are.
    if (mode != EditAccountMode)
        return;
    Form->edtIncomingHost->setText(ToQString(record.IncomingHost));
    Form->edtIncomingUserName->setText(ToQString(record.IncomingUserName));
    Form->edtIncomingPassword->setText(ToQString(record.IncomingPassword));
    Form->edtOutgoingHost->setText(ToQString(record.OutgoingHost));
    OutgoingUserName = record.OutgoingUserName;
    OutgoingPassword = record.OutgoingPassword;
}

bool TfraAccountMailServerInfo::Validate(TFrameMode mode, std::int32_t ownId)
{
    // The trimmed host is written back, so Save stores it trimmed.
    Form->edtIncomingHost->setText(Form->edtIncomingHost->text().trimmed());
    const std::string host = FromQString(Form->edtIncomingHost->text());
    if (host.empty()) {
        ShowInputError(Form->edtIncomingHost, MessageText(1010));
        return false;
    }
    // A user name may begin or end with blanks, so it is taken as typed.
    const std::string user = FromQString(Form->edtIncomingUserName->text());
    if (user.empty()) {
        ShowInputError(Form->edtIncomingUserName, MessageText(1011));
        return false;
    }
    std::int32_t id;
    // A match passes only in EditAccountMode and only when it is the account itself. Editing
    // account 7, a match on id 7 passes, while a match on id 3 fails.
    if (TAccountsFile().FindIdByServerAndUser(host, user, id) && !(mode == EditAccountMode && id == ownId)) {
        ShowInputError(Form->edtIncomingHost, MessageText(1104, {ToQString(host), ToQString(user)}));
        return false;
    }
    // The outgoing host is only trimmed; it may stay empty.
    Form->edtOutgoingHost->setText(Form->edtOutgoingHost->text().trimmed());
    return true;
}

void TfraAccountMailServerInfo::Save(TAccountRecord& record) const
{
    // Save reads the widgets as they stand and does not validate.
    record.IncomingHost = FromQString(Form->edtIncomingHost->text());
    record.IncomingUserName = FromQString(Form->edtIncomingUserName->text());
    record.IncomingPassword = FromQString(Form->edtIncomingPassword->text());
    record.IncomingUseSecurePasswordAuth = Form->chkIncomingUseSecurePasswordAuth->isChecked();
    record.IncomingSecureConnection = Form->chkIncomingSecureConnection->isChecked();
    record.OutgoingHost = FromQString(Form->edtOutgoingHost->text());
    record.OutgoingServerRequiresAuthentication = Form->chkOutgoingServerRequiresAuthentication->isChecked() ? 1 : 0;
    record.OutgoingSecureConnection = Form->chkOutgoingSecureConnection->isChecked();
    record.OutgoingSameAsIncoming = OutgoingSameAsIncoming;
    record.OutgoingUserName = OutgoingUserName;
    record.OutgoingPassword = OutgoingPassword;
}

void TfraAccountMailServerInfo::Summary(QStringList& lines) const
{
    lines << MessageText(1015) + Form->edtIncomingHost->text() << MessageText(1016) + Form->edtIncomingUserName->text()
          << MessageText(1017) + Form->edtOutgoingHost->text()
          << MessageText(1018) +
                 MessageText(Form->chkOutgoingServerRequiresAuthentication->isChecked() ? 1023 : 1024);
}

void TfraAccountMailServerInfo::FocusPassword()
{
    Form->edtIncomingPassword->setFocus();
}

void TfraAccountMailServerInfo::btnOutgoingServerSetupClick()
{
    // The dialog works on copies. The members change only when it is accepted, and the record
    // changes only on Save.
    TfrmOutgoingServerProperties dialog(this, OutgoingSameAsIncoming, OutgoingUserName, OutgoingPassword);
    if (dialog.exec() != QDialog::Accepted)
        return;
    OutgoingSameAsIncoming = dialog.SameAsIncoming();
    OutgoingUserName = dialog.UserName();
    OutgoingPassword = dialog.Password();
}
