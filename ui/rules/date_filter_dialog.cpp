/*
 * The date-rule dialog. It converts between the record's TDateTime day numbers and three date
 * boxes: one for a single day and two for a range. The chosen condition decides which boxes are
 * enabled.
 */
#include "ui/rules/date_filter_dialog.h"

#include "filtering/filter_lists.h"
#include "ui/common/window_helpers.h"
#include "ui_date_filter_dialog.h"

#include <cmath>

namespace {

// Day numbers count from this date. For example, 1899-12-30 is day 0 and 1900-01-01 is day 2.
const QDate kDayZero(1899, 12, 30);

QDate ToQDate(TDateTime date)
{
    // Any fraction (the time of day) is dropped. Flooring also maps a negative value such as -0.5
    // to day -1, 1899-12-29, rather than day 0.
    return kDayZero.addDays(static_cast<qint64>(std::floor(date)));
}

TDateTime FromQDate(QDate date)
{
    // The result is always a whole day with no time part.
    return static_cast<TDateTime>(kDayZero.daysTo(date));
}

} // namespace

TfrmAddEditDateFilter::TfrmAddEditDateFilter(QWidget* parent, std::int64_t position)
    : TfrmRuleDialog(parent, kDateFilter, position, 0), Form(std::make_unique<Ui::frmAddEditDateFilter>())
{
    auto* area = new QWidget(this);
    Form->setupUi(area);
    for (QDateEdit* box : {Form->dtpCondition, Form->dtpCondition1, Form->dtpCondition2})
        FitDateEdit(box);
    Initialise(area);
    // A different condition can need a different set of date boxes, so the enabling is recomputed.
    connect(Form->cboConditionType, &QComboBox::currentIndexChanged, this, &TfrmRuleDialog::UpdateEnabling);
}

TfrmAddEditDateFilter::~TfrmAddEditDateFilter() = default;

void TfrmAddEditDateFilter::LoadConditions()
{
    FillCodeCombo(Form->cboConditionType, ConditionList(Type));
    const TGeneralFilterRecord& f = Working.Filter;
    if (Editing()) {
        SelectComboItemByNumber(Form->cboConditionType, f.ConditionType);
        Form->dtpCondition->setDate(ToQDate(f.DateFrom));
        // The single-day box and the range's first box both show DateFrom, so switching the
        // condition keeps that day.
        Form->dtpCondition1->setDate(ToQDate(f.DateFrom));
        Form->dtpCondition2->setDate(ToQDate(f.DateTo));
    } else {
        Form->cboConditionType->setCurrentIndex(0);
        // A new rule starts every box at today.
        for (QDateEdit* box : {Form->dtpCondition, Form->dtpCondition1, Form->dtpCondition2})
            box->setDate(QDate::currentDate());
    }
}

std::uint8_t TfrmAddEditDateFilter::Condition() const
{
    return ChosenCode(Form->cboConditionType);
}

void TfrmAddEditDateFilter::ApplyEnabling(const TRuleControls& controls)
{
    Form->dtpCondition->setEnabled(controls.Operand);
    Form->dtpCondition1->setEnabled(controls.Range);
    Form->dtpCondition2->setEnabled(controls.Range);
}

bool TfrmAddEditDateFilter::FillConditions(TGeneralFilterRecord& filter, const TRuleControls& controls)
{
    // Cleared first, so a condition that needs neither a single date nor a range stores 0 at both
    // ends.
    filter.DateFrom = filter.DateTo = 0;
    if (controls.Operand) {
        // A single day is stored as a range whose two ends are equal.
        filter.DateFrom = filter.DateTo = FromQDate(Form->dtpCondition->date());
    } else if (controls.Range) {
        filter.DateFrom = FromQDate(Form->dtpCondition1->date());
        filter.DateTo = FromQDate(Form->dtpCondition2->date());
        // Either box may hold the later day, so the pair goes through NormaliseRange before it is
        // stored.
        NormaliseRange(filter.DateFrom, filter.DateTo);
    }
    return true;
}
