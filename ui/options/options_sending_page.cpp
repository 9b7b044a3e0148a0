/*
 * Binds the three SMTP relay boxes, for forwarding, spam reports and complaints, to their
 * settings. All loading and saving is left to the base class, and no box switches another.
 */
#include "ui/options/options_sending_page.h"
#include "ui_options_sending_page.h"

#include "app/settings.h"

TfraOptionsSending::TfraOptionsSending(QWidget* parent)
    : TOptionsPage(parent), Form(std::make_unique<Ui::TfraOptionsSending>())
{
    Form->setupUi(this);
    Bind(Form->chkUseSMTPRelayWhenForwardsMessage, &TSettings::UseSMTPRelayWhenForwardsMessage,
         &TSettings::SetUseSMTPRelayWhenForwardsMessage);
    Bind(Form->chkUseSMTPRelayWhenReportsSpam, &TSettings::UseSMTPRelayWhenReportsSpam,
         &TSettings::SetUseSMTPRelayWhenReportsSpam);
    Bind(Form->chkUseSMTPRelayWhenComplains, &TSettings::UseSMTPRelayWhenComplains,
         &TSettings::SetUseSMTPRelayWhenComplains);
}

TfraOptionsSending::~TfraOptionsSending() = default;
