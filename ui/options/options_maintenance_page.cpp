/*
 * Binds the two clear-on-exit boxes through the base class. The compacting ratio is handled by
 * hand, converting between the fraction that is stored and the whole percent the spin box shows.
 */
#include "ui/options/options_maintenance_page.h"
#include "ui_options_maintenance_page.h"

#include "app/settings.h"

#include <cmath>

TfraOptionsMaintenance::TfraOptionsMaintenance(QWidget* parent)
    : TOptionsPage(parent), Form(std::make_unique<Ui::TfraOptionsMaintenance>())
{
    Form->setupUi(this);
    Bind(Form->chkClearDeletedMessageOnExit, &TSettings::ClearDeletedMessageOnExit,
         &TSettings::SetClearDeletedMessageOnExit);
    Bind(Form->chkClearKilledMessageOnExit, &TSettings::ClearKilledMessageOnExit,
         &TSettings::SetClearKilledMessageOnExit);
}

TfraOptionsMaintenance::~TfraOptionsMaintenance() = default;

void TfraOptionsMaintenance::Load(const TSettings& settings)
{
    TOptionsPage::Load(settings);
    // Stored as a fraction, shown in whole percent.
    Form->spnedtRequireCompressingRatio->setValue(static_cast<int>(std::lround(settings.RequireCompressingRatio() * 100)));
}

void TfraOptionsMaintenance::Save(TSettings& settings)
{
    TOptionsPage::Save(settings);
    // Saves the percent times 0.01, so 25 is stored as 0.25. Load rounds back, so a stored 0.254
    // shows as 25.
    settings.SetRequireCompressingRatio(Form->spnedtRequireCompressingRatio->value() * 0.01);
}
