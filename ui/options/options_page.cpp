/*
 * Keeps one pair of load and save closures per bound control and runs the pairs in bind order.
 * Load then calls UpdateEnabling once, so enabled states match the loaded values. Save writes
 * every bound value whether or not its control is enabled. Switches hooks toggled, so the same
 * refresh runs on every change.
 */
#include "ui/options/options_page.h"

#include "app/settings.h"

#include <QAbstractButton>
#include <QSpinBox>

void TOptionsPage::Load(const TSettings& settings)
{
    for (const TBinding& binding : Bindings)
        binding.Load(settings);
    UpdateEnabling();
}

void TOptionsPage::Save(TSettings& settings)
{
    for (const TBinding& binding : Bindings)
        binding.Save(settings);
}

void TOptionsPage::Bind(QAbstractButton* box, TBoolGet get, TBoolSet set)
{
    // The closures hold the widget pointer and the member pointers, so each call reads the control
    // at that moment.
    Bindings.push_back({[box, get](const TSettings& s) { box->setChecked((s.*get)()); },
                        [box, set](TSettings& s) { (s.*set)(box->isChecked()); }});
}

void TOptionsPage::Bind(QSpinBox* spin, TIntGet get, TIntSet set)
{
    // A stored value outside the box's range shows as the nearest bound.
    Bindings.push_back({[spin, get](const TSettings& s) { spin->setValue((s.*get)()); },
                        [spin, set](TSettings& s) { (s.*set)(spin->value()); }});
}

void TOptionsPage::Switches(std::initializer_list<QAbstractButton*> buttons)
{
    for (QAbstractButton* button : buttons)
        connect(button, &QAbstractButton::toggled, this, [this] { UpdateEnabling(); });
}
