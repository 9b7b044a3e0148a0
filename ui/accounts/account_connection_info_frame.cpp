/*
 * Edits how an account, or the defaults, reach the network: directly, or by dialling a phone-book
 * entry listed by TRASManager, with either the entry's stored credentials or the user's own, and
 * optional auto hang-up. Load fills the widgets from TGeneralAccountProperties and replaces the
 * account's values with the stored defaults when it has no settings of its own. Save writes the
 * widgets back, or copies the defaults again. UpdateEnabling runs after every toggle and enables
 * each control only when the control above it is enabled and set.
 */
#include "ui/accounts/account_connection_info_frame.h"

#include "checking/ras_manager.h"
#include "storage/default_account_properties_file.h"
#include "ui/common/byte_limit_validator.h"
#include "ui/common/qt_text.h"
#include "ui_account_connection_info_frame.h"

#include <QSignalBlocker>

namespace {

// Looks up the dial parameters the phone book keeps for the named entry. Its user name and
// password stand in for the account's own wherever default credentials are chosen.
TRASEntry EntryCredentials(const std::string& name)
{
    return TRASManager::Instance().GetEntryDialParams(name);
}

} // namespace

TfraAccountConnectionInfo::TfraAccountConnectionInfo(QWidget* parent)
    : QWidget(parent), Form(std::make_unique<Ui::TfraAccountConnectionInfo>())
{
    Form->setupUi(this);
    LimitBytes(Form->edtUserName, TGeneralAccountProperties::kDialUpTextSize - 1);
    LimitBytes(Form->edtPassword, TGeneralAccountProperties::kDialUpTextSize - 1);
    // Any of these toggles can change which controls below it are usable, so each one re-runs
    // UpdateEnabling.
    for (QAbstractButton* button :
         std::initializer_list<QAbstractButton*>{Form->chkUseDefaultConnectionSettings, Form->optDirect, Form->optDialUp,
                                                 Form->chkDialUpIfNotConnected, Form->chkUseDefaultUserNameAndPassword,
                                                 Form->chkAutoHangUp})
        connect(button, &QAbstractButton::toggled, this, [this] { UpdateEnabling(); });
    // activated is emitted only for a choice made by the user, not for setCurrentIndex, so Load's
    // own selection leaves the credential fields alone.
    connect(Form->cboEntries, &QComboBox::activated, this, [this] { EntryChosen(); });
}

TfraAccountConnectionInfo::~TfraAccountConnectionInfo() = default;

void TfraAccountConnectionInfo::Load(TGeneralAccountProperties& properties, bool defaultsForm, bool owns)
{
    // Save reads this and falls back to the defaults only on an account's form.
    DefaultsForm = defaultsForm;
    // The defaults form has nothing to fall back on, so the checkbox is hidden and unchecked.
    // Unchecked, it also keeps the options enabled in UpdateEnabling.
    if (defaultsForm) {
        Form->pnlUseDefaultConnectionSettings->hide();
        Form->chkUseDefaultConnectionSettings->setChecked(false);
    } else {
        // When owns is false the account follows the defaults, and the passed properties are
        // overwritten with them before the widgets are filled. The form then shows what the
        // account will really use.
        Form->chkUseDefaultConnectionSettings->setChecked(!owns);
        if (!owns)
            CopyDefaults(properties);
    }
    std::vector<TRASEntry> entries;
    // The entry list is rebuilt from the phone book on every Load.
    TRASManager::Instance().EnumEntries(entries);
    Form->cboEntries->clear();
    for (const TRASEntry& entry : entries)
        Form->cboEntries->addItem(ToQString(entry.EntryName));
    (properties.ConnectionType != 0 ? Form->optDialUp : Form->optDirect)->setChecked(true);
    Form->chkDialUpIfNotConnected->setChecked(properties.DialUpIfNotConnected);
    // The stored entry must match a phone-book name exactly, case included. If it matches none but
    // the book has entries, the first entry is chosen and also written into properties. With an
    // empty book the stored name is kept and the combo stays empty.
    const int index = Form->cboEntries->findText(ToQString(properties.DialUpEntry), Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index >= 0) {
        Form->cboEntries->setCurrentIndex(index);
    } else if (Form->cboEntries->count() > 0) {
        Form->cboEntries->setCurrentIndex(0);
        properties.DialUpEntry = FromQString(Form->cboEntries->currentText());
    }
    // Without own credentials, the entry's stored user name and password replace the ones in
    // properties before they are shown.
    Form->chkUseDefaultUserNameAndPassword->setChecked(!properties.OwnDialUpCredentials);
    if (!properties.OwnDialUpCredentials) {
        const TRASEntry entry = EntryCredentials(properties.DialUpEntry);
        properties.DialUpUserName = entry.UserName;
        properties.DialUpPassword = entry.Password;
    }
    Form->edtUserName->setText(ToQString(properties.DialUpUserName));
    Form->edtPassword->setText(ToQString(properties.DialUpPassword));
    Form->chkAutoHangUp->setChecked(properties.AutoHangUp);
    // The setChecked calls above may fire toggled before every widget is set, so enabling is
    // worked out once more at the end.
    UpdateEnabling();
}

// Returns false when the account keeps following the defaults, with properties holding a fresh
// copy of them. Returns true when the account has its own settings. On the defaults form it always
// returns true.
bool TfraAccountConnectionInfo::Save(TGeneralAccountProperties& properties) const
{
    if (!DefaultsForm && Form->chkUseDefaultConnectionSettings->isChecked()) {
        CopyDefaults(properties);
        return false;
    }
    properties.ConnectionType = Form->optDialUp->isChecked() ? 1 : 0;
    properties.DialUpIfNotConnected = Form->chkDialUpIfNotConnected->isChecked();
    // The entry name is read even when the combo is disabled; with an empty phone book it is
    // empty.
    properties.DialUpEntry = FromQString(Form->cboEntries->currentText());
    // With default credentials, the typed fields are ignored and the entry's current phone-book
    // values are saved instead.
    if (Form->chkUseDefaultUserNameAndPassword->isChecked()) {
        properties.OwnDialUpCredentials = false;
        const TRASEntry entry = EntryCredentials(properties.DialUpEntry);
        properties.DialUpUserName = entry.UserName;
        properties.DialUpPassword = entry.Password;
    } else {
        properties.OwnDialUpCredentials = true;
        properties.DialUpUserName = FromQString(Form->edtUserName->text());
        properties.DialUpPassword = FromQString(Form->edtPassword->text());
    }
    properties.AutoHangUp = Form->chkAutoHangUp->isChecked();
    return true;
}

void TfraAccountConnectionInfo::CopyDefaults(TGeneralAccountProperties& properties)
{
    // The defaults are read from their file on every call. The method is static, so it needs no
    // frame.
    TDefaultAccountPropertiesRecord defaults;
    TDefaultAccountPropertiesFile().ReadRecord(defaults);
    const TGeneralAccountProperties& d = defaults.General;
    properties.ConnectionType = d.ConnectionType;
    properties.DialUpIfNotConnected = d.DialUpIfNotConnected;
    properties.DialUpEntry = d.DialUpEntry;
    // This tests the account's flag as it stands, because the defaults' OwnDialUpCredentials is
    // copied only after this branch.
    if (properties.OwnDialUpCredentials) {
        properties.DialUpUserName = d.DialUpUserName;
        properties.DialUpPassword = d.DialUpPassword;
    } else {
        const TRASEntry entry = EntryCredentials(d.DialUpEntry);
        properties.DialUpUserName = entry.UserName;
        properties.DialUpPassword = entry.Password;
    }
    properties.OwnDialUpCredentials = d.OwnDialUpCredentials;
    properties.AutoHangUp = d.AutoHangUp;
}

void TfraAccountConnectionInfo::UpdateEnabling()
{
    Form->optDirect->setEnabled(!Form->chkUseDefaultConnectionSettings->isChecked());
    // With no phone-book entries dial-up cannot work, so direct is forced on and dial-up disabled.
    // The blocker keeps optDirect's toggled signal from calling back into this method while it
    // runs.
    if (Form->cboEntries->count() == 0) {
        QSignalBlocker blocker(Form->optDirect);
        Form->optDirect->setChecked(true);
        Form->optDialUp->setEnabled(false);
    } else {
        Form->optDialUp->setEnabled(Form->optDirect->isEnabled());
    }
    Form->chkDialUpIfNotConnected->setEnabled(Form->optDialUp->isEnabled() && Form->optDialUp->isChecked());
    Form->cboEntries->setEnabled(Form->chkDialUpIfNotConnected->isEnabled() &&
                                 Form->chkDialUpIfNotConnected->isChecked());
    Form->chkUseDefaultUserNameAndPassword->setEnabled(Form->cboEntries->isEnabled());
    Form->chkAutoHangUp->setEnabled(Form->cboEntries->isEnabled());
    // The user name and password fields, with their labels, are usable only when the credentials
    // choice is reachable and set to own.
    const bool own = Form->chkUseDefaultUserNameAndPassword->isEnabled() &&
                     !Form->chkUseDefaultUserNameAndPassword->isChecked();
    for (QWidget* w : {static_cast<QWidget*>(Form->edtUserName), static_cast<QWidget*>(Form->edtPassword),
                       static_cast<QWidget*>(Form->lblUserName), static_cast<QWidget*>(Form->lblPassword)})
        w->setEnabled(own);
}

void TfraAccountConnectionInfo::EntryChosen()
{
    // The fields are overwritten with the chosen entry's stored credentials whatever the checkbox
    // says.
    const TRASEntry entry = EntryCredentials(FromQString(Form->cboEntries->currentText()));
    Form->edtUserName->setText(ToQString(entry.UserName));
    Form->edtPassword->setText(ToQString(entry.Password));
}
