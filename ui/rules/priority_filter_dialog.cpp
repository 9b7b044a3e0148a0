/*
 * Supplies the condition part of a priority rule dialog: a condition-type combo, one priority
 * combo for single-operand conditions and a from/to pair for a range. The base dialog calls
 * LoadConditions during Initialise, ApplyEnabling whenever a choice changes, and FillConditions on
 * OK, which writes the chosen priorities into the record.
 */
#include "ui/rules/priority_filter_dialog.h"

#include "filtering/filter_lists.h"
#include "ui/common/window_helpers.h"
#include "ui_priority_filter_dialog.h"

TfrmAddEditPriorityFilter::TfrmAddEditPriorityFilter(QWidget* parent, std::int64_t position)
    : TfrmRuleDialog(parent, kPriorityFilter, position, 0), Form(std::make_unique<Ui::frmAddEditPriorityFilter>())
{
    // The form is set up on its own widget because Initialise places that widget above the shared
    // action area in the dialog's layout.
    auto* area = new QWidget(this);
    Form->setupUi(area);
    Initialise(area);
    // Connected only after Initialise has filled and selected the combos, so loading does not
    // trigger the enabling.
    connect(Form->cboConditionType, &QComboBox::currentIndexChanged, this, &TfrmRuleDialog::UpdateEnabling);
}

TfrmAddEditPriorityFilter::~TfrmAddEditPriorityFilter() = default;

void TfrmAddEditPriorityFilter::LoadConditions()
{
    FillCodeCombo(Form->cboConditionType, ConditionList(Type));
    for (QComboBox* box : {Form->cboCondition, Form->cboCondition1, Form->cboCondition2})
        FillCodeCombo(box, PriorityList());
    const TGeneralFilterRecord& f = Working.Filter;
    if (Editing()) {
        SelectComboItemByNumber(Form->cboConditionType, f.ConditionType);
        // For a range the single box shows PriorityTo, otherwise PriorityFrom.
        SelectComboItemByNumber(Form->cboCondition, f.ConditionType == kBetween ? f.PriorityTo : f.PriorityFrom);
        // A range was stored low number first; shown the other way it reads as entered.
        SelectComboItemByNumber(Form->cboCondition1, f.PriorityTo);
        SelectComboItemByNumber(Form->cboCondition2, f.PriorityFrom);
    } else {
        // A new rule starts on the first condition type.
        Form->cboConditionType->setCurrentIndex(0);
    }
}

std::uint8_t TfrmAddEditPriorityFilter::Condition() const
{
    return ChosenCode(Form->cboConditionType);
}

void TfrmAddEditPriorityFilter::ApplyEnabling(const TRuleControls& controls)
{
    Form->cboCondition->setEnabled(controls.Operand);
    Form->cboCondition1->setEnabled(controls.Range);
    Form->cboCondition2->setEnabled(controls.Range);
}

bool TfrmAddEditPriorityFilter::FillConditions(TGeneralFilterRecord& filter, const TRuleControls& controls)
{
    // Both priorities start at the fixed value 2, so a condition that takes no operand still
    // stores defined values.
    filter.PriorityFrom = filter.PriorityTo = 2;
    if (controls.Operand) {
        filter.PriorityFrom = ChosenCode(Form->cboCondition);
    } else if (controls.Range) {
        filter.PriorityFrom = ChosenCode(Form->cboCondition1);
        filter.PriorityTo = ChosenCode(Form->cboCondition2);
        // A range is stored smaller number first: choices 3 and 1 give From 1, To 3, and
        // LoadConditions puts 3 back in the first box and 1 in the second.
        NormalisePriorityRange(filter.PriorityFrom, filter.PriorityTo);
    }
    // Nothing here can fail, so OK always goes on to the save check.
    return true;
}
