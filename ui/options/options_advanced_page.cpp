#include "ui/options/options_advanced_page.h"
#include "ui_options_advanced_page.h"

#include "app/settings.h"

TfraOptionsAdvanced::TfraOptionsAdvanced(QWidget* parent)
    : TOptionsPage(parent), Form(std::make_unique<Ui::TfraOptionsAdvanced>())
{
    Form->setupUi(this);
    Bind(Form->chkNeverAutoKillMessage, &TSettings::NeverAutoKillMessage, &TSettings::SetNeverAutoKillMessage);
    Bind(Form->chkNeverAutoSendErrorMessageAndComplain, &TSettings::NeverAutoSendErrorMessageAndComplain,
         &TSettings::SetNeverAutoSendErrorMessageAndComplain);
    Bind(Form->chkShowKillAnyway, &TSettings::ShowKillAnyway, &TSettings::SetShowKillAnyway);
    Bind(Form->spnedtMaxCheckingThreadCount, &TSettings::MaxCheckingThreadCount, &TSettings::SetMaxCheckingThreadCount);
    Bind(Form->spnedtMaxOpenedInboxFileCount, &TSettings::MaxOpenedInboxFileCount,
         &TSettings::SetMaxOpenedInboxFileCount);
    Bind(Form->chkTroubleShootingLogToFile, &TSettings::TroubleShootingLogToFile, &TSettings::SetTroubleShootingLogToFile);
    Bind(Form->chkPasswordsInKeyring, &TSettings::PasswordsInKeyring, &TSettings::SetPasswordsInKeyring);
    Switches({Form->chkNeverAutoKillMessage});
}

TfraOptionsAdvanced::~TfraOptionsAdvanced() = default;

void TfraOptionsAdvanced::UpdateEnabling()
{
    // Never killing leaves nothing to send before a kill.
    const bool on = !Form->chkNeverAutoKillMessage->isChecked();
    Form->chkNeverAutoSendErrorMessageAndComplain->setEnabled(on);
    Form->lblNeverAutoSendErrorMessageAndComplain->setEnabled(on);
}
