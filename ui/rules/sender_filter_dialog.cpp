/*
 * Builds the sender rule dialog, which matches a user-name condition and a domain condition
 * separately and picks where to look from a checkable list of bit flags. A new rule can be
 * proposed from an address, split at '@' into the two operands. LoadConditions fills the combos
 * and the look-in list, ApplyEnabling enables each operand box from its own condition, and
 * FillConditions validates, ORs the checked look-in bits and writes both conditions into the
 * record.
 */
#include "ui/rules/sender_filter_dialog.h"

#include "app/settings.h"
#include "filtering/filter_lists.h"
#include "ui/common/byte_limit_validator.h"
#include "ui/common/qt_text.h"
#include "ui/common/window_helpers.h"
#include "ui_sender_filter_dialog.h"

TfrmAddEditSenderFilter::TfrmAddEditSenderFilter(QWidget* parent, std::int64_t position, const QString& address)
    : TfrmRuleDialog(parent, kSenderFilter, position, 1008), Form(std::make_unique<Ui::frmAddEditSenderFilter>()),
      Area(new QWidget(this)), Proposal(address)
{
    Form->setupUi(Area);
    // Both operand edits are capped at kMaxOperandLength before Initialise loads their text.
    LimitBytes(Form->edtUserNameCondition, TGeneralFilterRecord::kMaxOperandLength);
    LimitBytes(Form->edtDomainCondition, TGeneralFilterRecord::kMaxOperandLength);
    Initialise(Area);
    connect(Form->cboUserNameConditionType, &QComboBox::currentIndexChanged, this, &TfrmRuleDialog::UpdateEnabling);
    connect(Form->cboDomainConditionType, &QComboBox::currentIndexChanged, this, &TfrmRuleDialog::UpdateEnabling);
    connect(Form->btnMore, &QPushButton::clicked, this, [this] { ShowLookIn(!Form->lstLookIn->isVisible()); });
    // The look-in list starts hidden; FillConditions shows it when nothing is checked.
    ShowLookIn(false);
}

TfrmAddEditSenderFilter::~TfrmAddEditSenderFilter() = default;

void TfrmAddEditSenderFilter::LoadConditions()
{
    FillCodeCombo(Form->cboUserNameConditionType, ConditionList(Type));
    FillCodeCombo(Form->cboDomainConditionType, ConditionList(Type));
    const TGeneralFilterRecord& f = Working.Filter;
    // Editing keeps the stored look-in bits; a new rule takes the default from the settings.
    std::int32_t lookIn = f.ConditionExtInfo;
    if (Editing()) {
        SelectComboItemByNumber(Form->cboUserNameConditionType, f.ConditionType);
        SelectComboItemByNumber(Form->cboDomainConditionType, f.ConditionType2);
        Form->edtUserNameCondition->setText(ToQString(f.Condition));
        Form->edtDomainCondition->setText(ToQString(f.Condition2));
        Form->chkCaseSensitive->setChecked(f.CaseSensitive());
    } else {
        lookIn = TSettings().DefaultLookInConditionExtInfo();
        const qsizetype at = Proposal.indexOf('@');
        const QString user = at < 0 ? QString() : Proposal.left(at);
        QString domain = at < 0 ? QString() : Proposal.mid(at + 1);
        if (domain.isEmpty())
            domain = Proposal;
        // Empty parts get kNoCondition and the others kEquals; an empty proposal sets no condition
        // on either side.
        SelectComboItemByNumber(Form->cboUserNameConditionType, user.isEmpty() ? kNoCondition : kEquals);
        SelectComboItemByNumber(Form->cboDomainConditionType, domain.isEmpty() ? kNoCondition : kEquals);
        Form->edtUserNameCondition->setText(user);
        Form->edtDomainCondition->setText(domain);
    }
    for (const TCodeName& item : LookInList()) {
        auto* row = new QListWidgetItem(ToQString(item.Name), Form->lstLookIn);
        row->setData(Qt::UserRole, item.Code);
        // An item is checked when its bit is set in lookIn.
        row->setCheckState((lookIn & item.Code) ? Qt::Checked : Qt::Unchecked);
    }
}

std::uint8_t TfrmAddEditSenderFilter::Condition() const
{
    return ChosenCode(Form->cboUserNameConditionType);
}

std::uint8_t TfrmAddEditSenderFilter::Condition2() const
{
    return ChosenCode(Form->cboDomainConditionType);
}

void TfrmAddEditSenderFilter::ApplyEnabling(const TRuleControls& controls)
{
    // The base passes controls for the user-name condition; the domain box's enabling is worked
    // out separately with the domain condition as the main one.
    const TRuleControls domain = RuleControls(Type, Condition2(), kUnset, kAcceptAction);
    Form->edtUserNameCondition->setEnabled(controls.Operand);
    Form->edtDomainCondition->setEnabled(domain.Operand);
    // CaseAndWildcard already covers a text condition on either side.
    Form->chkCaseSensitive->setEnabled(controls.CaseAndWildcard);
}

void TfrmAddEditSenderFilter::ShowLookIn(bool shown)
{
    Form->lblLookIn->setVisible(shown);
    Form->lstLookIn->setVisible(shown);
    // The button text swaps between two messages, and adjustSize refits the dialog to the shown
    // rows.
    Form->btnMore->setText(MessageText(shown ? 1220 : 1219));
    adjustSize();
}

bool TfrmAddEditSenderFilter::FillConditions(TGeneralFilterRecord& filter, const TRuleControls& controls)
{
    const TRuleControls domain = RuleControls(Type, Condition2(), kUnset, kAcceptAction);
    // At least one of the two conditions must be set.
    if (Condition() == kNoCondition && Condition2() == kNoCondition) {
        Warn(Form->cboUserNameConditionType, MessageText(1259));
        return false;
    }
    // An enabled operand box may not be empty; the user name is checked before the domain,
    // stopping at the first fault.
    if (controls.Operand && Form->edtUserNameCondition->text().isEmpty()) {
        Warn(Form->edtUserNameCondition, MessageText(1257));
        return false;
    }
    if (domain.Operand && Form->edtDomainCondition->text().isEmpty()) {
        Warn(Form->edtDomainCondition, MessageText(1257));
        return false;
    }
    // The look-in value is the OR of the checked items' bits.
    std::int32_t lookIn = 0;
    for (int i = 0; i < Form->lstLookIn->count(); ++i)
        if (Form->lstLookIn->item(i)->checkState() == Qt::Checked)
            lookIn |= Form->lstLookIn->item(i)->data(Qt::UserRole).toInt();
    if (lookIn == 0) {
        // A hidden list is shown first so the warning's focus lands on a visible control.
        if (!Form->lstLookIn->isVisible())
            ShowLookIn(true);
        Warn(Form->lstLookIn, MessageText(1258));
        return false;
    }
    // An operand is stored only when its condition takes one; otherwise it is an empty string.
    filter.Condition = controls.Operand ? FromQString(Form->edtUserNameCondition->text()) : std::string();
    // The base sets ConditionType from Condition(); the domain's type is set here.
    filter.ConditionType2 = Condition2();
    filter.Condition2 = domain.Operand ? FromQString(Form->edtDomainCondition->text()) : std::string();
    filter.ConditionExtInfo = lookIn;
    // The base already cleared the flag, so it is set only when checked and allowed.
    if (Form->chkCaseSensitive->isChecked() && controls.CaseAndWildcard)
        filter.Flags |= kCaseSensitiveFlag;
    return true;
}
