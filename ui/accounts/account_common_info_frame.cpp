/*
 * Edits an account's name, real name and email address. The constructor limits each field to one
 * byte less than its record field. Validate must run before Save: it trims the name and address in
 * the controls, requires both, and refuses a name another account already has, so Save stores the
 * checked text.
 */
#include "ui/accounts/account_common_info_frame.h"

#include "storage/accounts_file.h"
#include "ui/common/byte_limit_validator.h"
#include "ui/common/qt_text.h"
#include "ui_account_common_info_frame.h"

TfraAccountCommonInfo::TfraAccountCommonInfo(QWidget* parent)
    : QWidget(parent), Form(std::make_unique<Ui::TfraAccountCommonInfo>())
{
    Form->setupUi(this);
    LimitBytes(Form->edtAccountName, TAccountRecord::kAccountNameSize - 1);
    LimitBytes(Form->edtRealName, TAccountRecord::kRealNameSize - 1);
    LimitBytes(Form->edtEmailAddress, TAccountRecord::kEmailAddressSize - 1);
}

TfraAccountCommonInfo::~TfraAccountCommonInfo() = default;

void TfraAccountCommonInfo::Load(const TAccountRecord& record, TFrameMode mode)
{
    // In any other mode the fields keep their empty defaults.
    if (mode != EditAccountMode)
        return;
    Form->edtAccountName->setText(ToQString(record.AccountName));
    Form->edtRealName->setText(ToQString(record.RealName));
    Form->edtEmailAddress->setText(ToQString(record.EmailAddress));
}

bool TfraAccountCommonInfo::Validate(TFrameMode mode, std::int32_t ownId)
{
    // The trimmed text is written back into the control, so Save and Summary see it.
    Form->edtAccountName->setText(Form->edtAccountName->text().trimmed());
    const QString name = Form->edtAccountName->text();
    if (name.isEmpty()) {
        ShowInputError(Form->edtAccountName, MessageText(1008));
        return false;
    }
    std::int32_t id;
    // When adding, any account with this name is a clash. When editing, the account's own id is
    // allowed, so keeping its current name passes.
    if (TAccountsFile().FindIdByName(FromQString(name), id) && !(mode == EditAccountMode && id == ownId)) {
        ShowInputError(Form->edtAccountName, MessageText(1009, {name}));
        return false;
    }
    // Only the name and the address are trimmed; the real name is saved as typed.
    Form->edtEmailAddress->setText(Form->edtEmailAddress->text().trimmed());
    if (Form->edtEmailAddress->text().isEmpty()) {
        ShowInputError(Form->edtEmailAddress, MessageText(1103));
        return false;
    }
    return true;
}

void TfraAccountCommonInfo::Save(TAccountRecord& record) const
{
    record.AccountName = FromQString(Form->edtAccountName->text());
    record.RealName = FromQString(Form->edtRealName->text());
    record.EmailAddress = FromQString(Form->edtEmailAddress->text());
}

void TfraAccountCommonInfo::Summary(QStringList& lines) const
{
    lines << MessageText(1014) + Form->edtAccountName->text() << MessageText(1102) + Form->edtRealName->text()
          << MessageText(1105) + Form->edtEmailAddress->text();
}
