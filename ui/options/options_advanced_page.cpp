#include "ui/options/options_advanced_page.h"
#include "ui_options_advanced_page.h"

#include "app/settings.h"

namespace {

// The wrapped explanations break at this width at most.
constexpr int kWrapWidth = 420;

} // namespace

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
    // A wrapped text asks for its height by width, and the dialog grew taller on this page
    // alone: the height of the wrap is fixed here instead.
    for (QLabel* label : {Form->lblNeverAutoKillMessage, Form->lblNeverAutoSendErrorMessageAndComplain}) {
        QSizePolicy policy = label->sizePolicy();
        policy.setHeightForWidth(false);
        label->setSizePolicy(policy);
        label->setMinimumSize(kWrapWidth, label->heightForWidth(kWrapWidth));
    }
}

TfraOptionsAdvanced::~TfraOptionsAdvanced() = default;

void TfraOptionsAdvanced::UpdateEnabling()
{
    // Never killing leaves nothing to send before a kill.
    const bool on = !Form->chkNeverAutoKillMessage->isChecked();
    Form->chkNeverAutoSendErrorMessageAndComplain->setEnabled(on);
    Form->lblNeverAutoSendErrorMessageAndComplain->setEnabled(on);
}
