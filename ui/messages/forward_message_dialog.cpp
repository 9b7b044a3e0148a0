/*
 * Lists the addresses of the active accounts that have one as checkable items, each item keeping
 * the account's real name, and enables OK while at least one is checked. Request then builds one
 * forward of the stored message at the given position. It goes from the inbox's account, with
 * attachments, to the checked addresses joined with commas, plus the trimmed copy address.
 */
#include "ui/messages/forward_message_dialog.h"

#include "app/settings.h"
#include "storage/accounts_file.h"
#include "storage/inbox_file.h"
#include "ui/common/qt_text.h"
#include "ui/common/window_helpers.h"
#include "ui_forward_message_dialog.h"

namespace {

constexpr int kDisplayNameRole = Qt::UserRole;

// "name" <address>, the name quoted so that commas and the like in it stay inside.
QString AddressItem(const QString& name, const QString& address)
{
    if (name.isEmpty())
        return address;
    QString quoted = name;
    quoted.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('"'), QLatin1String("\\\""));
    return QLatin1Char('"') + quoted + QLatin1String("\" <") + address + QLatin1Char('>');
}

} // namespace

TfrmForwardMessage::TfrmForwardMessage(QWidget* parent, TInboxFile& inbox, std::int64_t position)
    : QDialog(parent), Form(std::make_unique<Ui::frmForwardMessage>()), AccountId(inbox.AccountId()), Position(position)
{
    Form->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // Inactive accounts and accounts without an address are left out, so the list can be empty and
    // OK then stays disabled.
    for (const TAccountRecord& account : TAccountsFile().ReadAccounts())
        if (account.Active && !account.EmailAddress.empty()) {
            auto* item = new QListWidgetItem(ToQString(account.EmailAddress), Form->clbTo);
            item->setData(kDisplayNameRole, ToQString(account.RealName));
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Unchecked);
        }
    Form->chkUseSMTPRelay->setChecked(TSettings().UseSMTPRelayWhenForwardsMessage());
    const auto updateEnabling = [this] { Form->btnOK->setEnabled(AnyItemChecked(Form->clbTo->model())); };
    connect(Form->clbTo, &QListWidget::itemChanged, this, updateEnabling);
    connect(Form->btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(Form->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Run once here so that OK starts out disabled.
    updateEnabling();
}

TfrmForwardMessage::~TfrmForwardMessage() = default;

TCheckAccountParas TfrmForwardMessage::Request() const
{
    QStringList to;
    for (int i = 0; i < Form->clbTo->count(); ++i) {
        const QListWidgetItem* item = Form->clbTo->item(i);
        if (item->checkState() == Qt::Checked)
            to << AddressItem(item->data(kDisplayNameRole).toString(), item->text());
    }
    TForwardMessagePara forward;
    // The request carries the position as 32 bits.
    forward.MessagePosition = static_cast<std::int32_t>(Position);
    forward.To = FromQString(to.join(QLatin1String(", ")));
    forward.Cc = FromQString(Form->edtCc->text().trimmed());
    forward.IncludeAttachments = true;
    forward.UseSMTPRelay = Form->chkUseSMTPRelay->isChecked();
    TCheckAccountParas request(AccountId, false, false);
    request.AddForward(forward);
    return request;
}
