/*
 * Edits a subject rule or a message-text rule in one dialog. The constructor shapes the same
 * plain-text box as a one-line field or a scrolling three-line area, depending on type, and caps
 * its input in bytes. LoadConditions fills the box from the saved rule or from a proposed text,
 * and ApplyEnabling follows the chosen condition. FillConditions checks the text and stores it
 * either as a plain condition or as a compiled wildcard program, after Text() has turned its line
 * breaks into CR LF.
 */
#include "ui/rules/subject_text_filter_dialog.h"

#include "filtering/filter_lists.h"
#include "ui/common/byte_limit_validator.h"
#include "ui/common/qt_text.h"
#include "ui/common/window_helpers.h"
#include "ui_subject_text_filter_dialog.h"

TfrmAddEditSubjectMessageTextFilter::TfrmAddEditSubjectMessageTextFilter(QWidget* parent, std::uint8_t type,
                                                                         std::int64_t position, const QString& text)
    : TfrmRuleDialog(parent, type, position, type == kSubjectFilter ? 1009 : 1010),
      Form(std::make_unique<Ui::frmAddEditSubjectMessageTextFilter>()), Proposal(text)
{
    auto* area = new QWidget(this);
    Form->setupUi(area);
    QPlainTextEdit* memo = Form->mmCondition;
    if (type == kSubjectFilter) {
        Form->lblCondition->setText(QStringLiteral("如果主题(&I)"));
        memo->setLineWrapMode(QPlainTextEdit::NoWrap);
        memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        memo->setTabChangesFocus(true);
        // The height fits exactly one line and there are no scroll bars. Tab moves focus, so a tab
        // can never be typed into the subject.
        memo->setFixedHeight(MemoHeightForLines(memo, 1));
        // One line: a line break typed or pasted is dropped.
        connect(memo, &QPlainTextEdit::textChanged, this, [memo] {
            const QString text = memo->toPlainText();
            // Carriage returns are removed and each line feed becomes a space, so a pasted
            // "a\r\nb" becomes "a b".
            if (text.contains('\n'))
                SetTextSilently(memo, QString(text).remove('\r').replace('\n', ' '));
        });
    } else {
        Form->lblCondition->setText(QStringLiteral("如果邮件正文(&I)"));
        memo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
        memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        memo->setTabChangesFocus(true);
        // Three lines: a full 63-byte operand of Chinese or of words shows whole.
        memo->setFixedHeight(MemoHeightForLines(memo, 3));
    }
    // The limit counts bytes, not characters, so multi-byte characters reach it sooner than ASCII
    // does. Both dialog types get it.
    LimitBytes(memo, TGeneralFilterRecord::kMaxOperandLength, true);
    Initialise(area);
    connect(Form->cboConditionType, &QComboBox::currentIndexChanged, this, &TfrmRuleDialog::UpdateEnabling);
}

TfrmAddEditSubjectMessageTextFilter::~TfrmAddEditSubjectMessageTextFilter() = default;

void TfrmAddEditSubjectMessageTextFilter::LoadConditions()
{
    FillCodeCombo(Form->cboConditionType, ConditionList(Type));
    const TGeneralFilterRecord& f = Working.Filter;
    if (Editing()) {
        SelectComboItemByNumber(Form->cboConditionType, f.ConditionType);
        // A wildcard rule keeps its pattern compiled, so the box shows the text FormatWildcard
        // rebuilds rather than Condition.
        SetTextSilently(Form->mmCondition, ToQString(f.ContainsWildcard() ? f.FormatWildcard() : f.Condition));
        Form->chkCaseSensitive->setChecked(f.CaseSensitive());
        Form->chkContainsWildcard->setChecked(f.ContainsWildcard());
    } else if (!Proposal.isEmpty()) {
        // A proposal always starts as a contains rule.
        SelectComboItemByNumber(Form->cboConditionType, kContains);
        // Not silently: the one-line rule and the byte limit apply to a proposal too.
        Form->mmCondition->setPlainText(Proposal);
    } else {
        Form->cboConditionType->setCurrentIndex(0);
    }
}

std::uint8_t TfrmAddEditSubjectMessageTextFilter::Condition() const
{
    return ChosenCode(Form->cboConditionType);
}

// The edit box holds line feeds only. Each becomes CR LF for storing, so a body typed as "a",
// newline, "b" is stored as "a\r\nb".
QString TfrmAddEditSubjectMessageTextFilter::Text() const
{
    return Form->mmCondition->toPlainText().replace('\n', QStringLiteral("\r\n"));
}

void TfrmAddEditSubjectMessageTextFilter::ApplyEnabling(const TRuleControls& controls)
{
    Form->mmCondition->setEnabled(controls.Operand);
    Form->chkCaseSensitive->setEnabled(controls.CaseAndWildcard);
    Form->chkContainsWildcard->setEnabled(controls.CaseAndWildcard);
}

bool TfrmAddEditSubjectMessageTextFilter::FillConditions(TGeneralFilterRecord& filter, const TRuleControls& controls)
{
    // An operand condition with an empty box is refused with a warning placed at the box.
    if (controls.Operand && Text().isEmpty()) {
        Warn(Form->mmCondition, MessageText(1257));
        return false;
    }
    // Conditions without an operand store an empty text.
    const std::string text = controls.Operand ? FromQString(Text()) : std::string();
    // Each check box counts only while the condition enables it, even if it is still ticked.
    if (Form->chkCaseSensitive->isChecked() && controls.CaseAndWildcard)
        filter.Flags |= kCaseSensitiveFlag;
    // With a wildcard, the text is compiled into the filter, and a pattern CompileWildcard rejects
    // warns and fails. Otherwise the plain text is kept and any compiled program is cleared, so a
    // former wildcard rule does not carry its old pattern.
    if (Form->chkContainsWildcard->isChecked() && controls.CaseAndWildcard) {
        filter.Flags |= kContainsWildcardFlag;
        if (!filter.CompileWildcard(text)) {
            Warn(Form->mmCondition, MessageText(1368));
            return false;
        }
    } else {
        filter.Condition = text;
        filter.WildcardProgram = TWildcardProgram();
    }
    return true;
}
