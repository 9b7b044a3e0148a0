/*
 * Edits the server timeout with a slider that snaps to its single step, and a label that spells
 * the value out as minutes and seconds. Load and Save copy Timeout between the slider and
 * TGeneralAccountProperties.
 */
#include "ui/accounts/account_general_advanced_info_frame.h"

#include "app/string_table.h"
#include "storage/general_account_properties.h"
#include "ui/common/qt_text.h"
#include "ui_account_general_advanced_info_frame.h"

TfraAccountGeneralAdvancedInfo::TfraAccountGeneralAdvancedInfo(QWidget* parent)
    : QWidget(parent), Form(std::make_unique<Ui::TfraAccountGeneralAdvancedInfo>())
{
    Form->setupUi(this);
    // Dragging stops anywhere; the value keeps to the steps of 30 seconds.
    connect(Form->trckbrTimeout, &QSlider::valueChanged, this, [this](int value) {
        const int step = Form->trckbrTimeout->singleStep();
        // Rounds to the nearest step. With a step of 30, 44 becomes (44+15)/30*30 = 30 and 45
        // becomes 60. Setting the snapped value emits valueChanged again, and that call updates
        // the label.
        const int snapped = (value + step / 2) / step * step;
        if (snapped != value) {
            Form->trckbrTimeout->setValue(snapped);
            return;
        }
        Form->lblTimeout->setText(TimeoutText(value));
    });
    Form->lblTimeout->setText(TimeoutText(Form->trckbrTimeout->value()));
}

TfraAccountGeneralAdvancedInfo::~TfraAccountGeneralAdvancedInfo() = default;

void TfraAccountGeneralAdvancedInfo::Load(const TGeneralAccountProperties& properties)
{
    // setValue clamps to the slider's range, so Save writes back a clamped value. It emits nothing
    // when the value is unchanged, so the label is set here directly.
    Form->trckbrTimeout->setValue(properties.Timeout);
    Form->lblTimeout->setText(TimeoutText(Form->trckbrTimeout->value()));
}

void TfraAccountGeneralAdvancedInfo::Save(TGeneralAccountProperties& properties) const
{
    properties.Timeout = Form->trckbrTimeout->value();
}

QString TfraAccountGeneralAdvancedInfo::TimeoutText(int seconds)
{
    // For example, 90 gives m=1 and s=30, which are joined by the combining text. 120 gives the
    // minutes text alone, and 0 gives an empty string.
    const int m = seconds / 60, s = seconds % 60;
    std::string minutes, rest;
    if (m > 0)
        minutes = FormatText(LoadMessageText(m == 1 ? 1312 : 1313), {std::to_string(m)});
    if (s > 0)
        rest = FormatText(LoadMessageText(s == 1 ? 1314 : 1315), {std::to_string(s)});
    if (!minutes.empty() && !rest.empty())
        return ToQString(FormatText(LoadMessageText(1394), {minutes, rest}));
    return ToQString(minutes.empty() ? rest : minutes);
}
