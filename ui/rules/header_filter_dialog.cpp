/*
 * Edits a header rule through the shared rule dialog: the header name goes into the record's
 * second operand and the value into its first. The name box lists known header names but also
 * accepts typed text, and both boxes are limited to the operand byte length. Changing the
 * condition type or the name re-runs the base class's enabling, which reports through
 * ApplyEnabling whether the value box and the two option boxes apply. FillConditions then writes
 * only the parts that were enabled.
 */
#include "ui/rules/header_filter_dialog.h"

#include "filtering/filter_lists.h"
#include "filtering/header_analysis.h"
#include "ui/common/byte_limit_validator.h"
#include "ui/common/qt_text.h"
#include "ui/common/window_helpers.h"
#include "ui_header_filter_dialog.h"

#include <QLineEdit>

TfrmAddEditHeaderFilter::TfrmAddEditHeaderFilter(QWidget* parent, std::int64_t position, const QString& name,
                                                 const QString& value, bool addressOnly)
    : TfrmRuleDialog(parent, kHeaderFilter, position, 1011), Form(std::make_unique<Ui::frmAddEditHeaderFilter>()),
      ProposedName(name), ProposedValue(value), ProposedAddressOnly(addressOnly)
{
    auto* area = new QWidget(this);
    Form->setupUi(area);
    // NoInsert keeps typed names out of the drop-down, so it lists only the known names.
    Form->cboHeaderName->setInsertPolicy(QComboBox::NoInsert);
    LimitBytes(Form->cboHeaderName->lineEdit(), TGeneralFilterRecord::kMaxOperandLength);
    LimitBytes(Form->edtCondition, TGeneralFilterRecord::kMaxOperandLength);
    Initialise(area);
    // The name reaches the enabling through the HeaderName override, so editing it also
    // re-evaluates the controls.
    connect(Form->cboConditionType, &QComboBox::currentIndexChanged, this, &TfrmRuleDialog::UpdateEnabling);
    connect(Form->cboHeaderName, &QComboBox::currentTextChanged, this, &TfrmRuleDialog::UpdateEnabling);
}

TfrmAddEditHeaderFilter::~TfrmAddEditHeaderFilter() = default;

void TfrmAddEditHeaderFilter::LoadConditions()
{
    for (const std::string& name : HeaderNames())
        Form->cboHeaderName->addItem(ToQString(name));
    FillCodeCombo(Form->cboConditionType, ConditionList(Type));
    const TGeneralFilterRecord& f = Working.Filter;
    if (Editing()) {
        Form->cboHeaderName->setEditText(ToQString(f.Condition2));
        SelectComboItemByNumber(Form->cboConditionType, f.ConditionType);
        Form->edtCondition->setText(ToQString(f.Condition));
        Form->chkCaseSensitive->setChecked(f.CaseSensitive());
        Form->chkFilterOnAddressPartOnly->setChecked(f.AddressPartOnly());
    } else if (!ProposedName.isEmpty() && !ProposedValue.isEmpty()) {
        Form->cboHeaderName->setEditText(ProposedName);
        SelectComboItemByNumber(Form->cboConditionType, kContains);
        Form->edtCondition->setText(ProposedValue);
        Form->chkFilterOnAddressPartOnly->setChecked(ProposedAddressOnly);
    } else {
        Form->cboHeaderName->setCurrentIndex(0);
        Form->cboConditionType->setCurrentIndex(0);
    }
}

std::uint8_t TfrmAddEditHeaderFilter::Condition() const
{
    return ChosenCode(Form->cboConditionType);
}

std::string TfrmAddEditHeaderFilter::HeaderName() const
{
    return FromQString(Form->cboHeaderName->currentText());
}

void TfrmAddEditHeaderFilter::ApplyEnabling(const TRuleControls& controls)
{
    Form->edtCondition->setEnabled(controls.Operand);
    Form->chkCaseSensitive->setEnabled(controls.CaseAndWildcard);
    Form->chkFilterOnAddressPartOnly->setEnabled(controls.AddressPartOnly);
}

bool TfrmAddEditHeaderFilter::FillConditions(TGeneralFilterRecord& filter, const TRuleControls& controls)
{
    if (Form->cboHeaderName->currentText().isEmpty()) {
        Warn(Form->cboHeaderName, MessageText(1256));
        return false;
    }
    // A value is required only when the condition takes an operand.
    if (controls.Operand && Form->edtCondition->text().isEmpty()) {
        Warn(Form->edtCondition, MessageText(1257));
        return false;
    }
    filter.Condition2 = HeaderName();
    // Conditions without an operand store an empty value, even when the disabled box still holds
    // text.
    filter.Condition = controls.Operand ? FromQString(Form->edtCondition->text()) : std::string();
    // A flag is added only when its box is both checked and enabled. Flags are OR-ed in, so bits
    // already present in filter are kept.
    if (Form->chkCaseSensitive->isChecked() && controls.CaseAndWildcard)
        filter.Flags |= kCaseSensitiveFlag;
    if (Form->chkFilterOnAddressPartOnly->isChecked() && controls.AddressPartOnly)
        filter.Flags |= kAddressPartOnlyFlag;
    return true;
}
