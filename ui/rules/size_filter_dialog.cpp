/*
 * Lets the user edit a size rule: the condition combo chooses one size or a range, and
 * FillConditions writes the boxes into the filter record. The constructor builds the form on an
 * inner widget that it hands to the base through Initialise. A change of condition reruns the
 * base's UpdateEnabling.
 */
#include "ui/rules/size_filter_dialog.h"

#include "filtering/filter_lists.h"
#include "ui/common/window_helpers.h"
#include "ui_size_filter_dialog.h"

TfrmAddEditSizeFilter::TfrmAddEditSizeFilter(QWidget* parent, std::int64_t position)
    : TfrmRuleDialog(parent, kSizeFilter, position, 0), Form(std::make_unique<Ui::frmAddEditSizeFilter>())
{
    auto* area = new QWidget(this);
    Form->setupUi(area);
    Initialise(area);
    connect(Form->cboConditionType, &QComboBox::currentIndexChanged, this, &TfrmRuleDialog::UpdateEnabling);
}

TfrmAddEditSizeFilter::~TfrmAddEditSizeFilter() = default;

// The combo is filled before an item is selected. When editing, both the single box and the
// range's lower box take SizeFrom, so whichever box the saved condition uses shows it. A new rule
// starts at the first condition.
void TfrmAddEditSizeFilter::LoadConditions()
{
    FillCodeCombo(Form->cboConditionType, ConditionList(Type));
    const TGeneralFilterRecord& f = Working.Filter;
    if (Editing()) {
        SelectComboItemByNumber(Form->cboConditionType, f.ConditionType);
        Form->edtCondition->setValue(f.SizeFrom);
        Form->edtCondition1->setValue(f.SizeFrom);
        Form->edtCondition2->setValue(f.SizeTo);
    } else {
        Form->cboConditionType->setCurrentIndex(0);
    }
}

std::uint8_t TfrmAddEditSizeFilter::Condition() const
{
    return ChosenCode(Form->cboConditionType);
}

void TfrmAddEditSizeFilter::ApplyEnabling(const TRuleControls& controls)
{
    Form->edtCondition->setEnabled(controls.Operand);
    Form->edtCondition1->setEnabled(controls.Range);
    Form->edtCondition2->setEnabled(controls.Range);
}

bool TfrmAddEditSizeFilter::FillConditions(TGeneralFilterRecord& filter, const TRuleControls& controls)
{
    // Both fields start at zero, so a condition with neither operand nor range stores 0 and 0, and
    // a single size leaves SizeTo at 0. Operand wins if both are set. A range of 500 and 100 goes
    // through NormaliseRange and becomes 100 to 500.
    filter.SizeFrom = filter.SizeTo = 0;
    if (controls.Operand) {
        filter.SizeFrom = Form->edtCondition->value();
    } else if (controls.Range) {
        filter.SizeFrom = Form->edtCondition1->value();
        filter.SizeTo = Form->edtCondition2->value();
        NormaliseRange(filter.SizeFrom, filter.SizeTo);
    }
    return true;
}
