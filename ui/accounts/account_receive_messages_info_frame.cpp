/*
 * Shows and edits how much of a new message a check reads, as one of four read modes kept in
 * ReadMode 0 to 3, plus a size limit and a line count. Load and Save map the radio buttons to
 * ReadMode in the same order. Validate checks only the line box the chosen mode uses.
 * UpdateEnabling runs on every toggle and leaves only the checked mode's boxes enabled. Summary
 * adds one line for a summary page.
 */
#include "ui/accounts/account_receive_messages_info_frame.h"

#include "storage/general_account_properties.h"
#include "ui/accounts/input_error.h"
#include "ui/common/qt_text.h"
#include "ui_account_receive_messages_info_frame.h"

#include <QComboBox>

namespace {

// A line count the user typed: a whole number of at least 0.
bool LineCount(const QComboBox* combo, int& lines)
{
    bool ok = false;
    // lines is set even when parsing fails, to 0 for bad text, so callers that ignore the result
    // get 0.
    lines = combo->currentText().trimmed().toInt(&ok);
    return ok && lines >= 0;
}

} // namespace

TfraAccountReceiveMessagesInfo::TfraAccountReceiveMessagesInfo(QWidget* parent)
    : QWidget(parent), Form(std::make_unique<Ui::TfraAccountReceiveMessagesInfo>())
{
    Form->setupUi(this);
    for (QRadioButton* option : {Form->optAllOrTop, Form->optTop, Form->optHeader, Form->optAll})
        connect(option, &QRadioButton::toggled, this, [this] { UpdateEnabling(); });
    UpdateEnabling();
}

TfraAccountReceiveMessagesInfo::~TfraAccountReceiveMessagesInfo() = default;

void TfraAccountReceiveMessagesInfo::Load(const TGeneralAccountProperties& properties)
{
    QRadioButton* const options[] = {Form->optAllOrTop, Form->optTop, Form->optHeader, Form->optAll};
    // A stored ReadMode of 4 or more falls back to the first option; e.g. 7 checks optAllOrTop.
    options[properties.ReadMode < 4 ? properties.ReadMode : 0]->setChecked(true);
    Form->spnedtRetrieveAllInfoMaxKB->setValue(properties.RetrieveAllInfoMaxKB);
    // Both line boxes show the one stored Lines value, since only one is used at a time.
    Form->cboAllOrTopMsgLines->setCurrentText(QString::number(properties.Lines));
    Form->cboTopMsgLines->setCurrentText(QString::number(properties.Lines));
    UpdateEnabling();
}

bool TfraAccountReceiveMessagesInfo::Validate()
{
    int lines;
    // Only the box of the checked mode is checked, so bad text in a disabled box never blocks
    // saving.
    if (Form->optAllOrTop->isChecked() && !LineCount(Form->cboAllOrTopMsgLines, lines)) {
        ShowInputError(Form->cboAllOrTopMsgLines, MessageText(1159));
        return false;
    }
    if (Form->optTop->isChecked() && !LineCount(Form->cboTopMsgLines, lines)) {
        ShowInputError(Form->cboTopMsgLines, MessageText(1160));
        return false;
    }
    return true;
}

void TfraAccountReceiveMessagesInfo::Save(TGeneralAccountProperties& properties) const
{
    // The inverse of Load's order: optTop gives 1, optHeader 2, optAll 3, and anything else 0.
    properties.ReadMode = Form->optTop->isChecked() ? 1 : Form->optHeader->isChecked() ? 2 : Form->optAll->isChecked() ? 3 : 0;
    properties.RetrieveAllInfoMaxKB = Form->spnedtRetrieveAllInfoMaxKB->value();
    int lines;
    // Lines comes from the top-lines box only when optTop is checked, and otherwise from the
    // all-or-top box, even in the header and all modes. Text that is not a count leaves the stored
    // Lines as it was.
    if (LineCount(Form->optTop->isChecked() ? Form->cboTopMsgLines : Form->cboAllOrTopMsgLines, lines))
        properties.Lines = lines;
}

void TfraAccountReceiveMessagesInfo::Summary(QStringList& lines) const
{
    int count = 0;
    QString mode;
    if (Form->optAllOrTop->isChecked()) {
        // The count stays 0 when the box text is not a count, because LineCount sets it to 0 then.
        LineCount(Form->cboAllOrTopMsgLines, count);
        mode = MessageText(1166, {QString::number(Form->spnedtRetrieveAllInfoMaxKB->value()), QString::number(count)});
    } else if (Form->optTop->isChecked()) {
        LineCount(Form->cboTopMsgLines, count);
        mode = MessageText(1167, {QString::number(count)});
    } else {
        mode = MessageText(Form->optHeader->isChecked() ? 1168 : 1169);
    }
    lines << MessageText(1165) + mode;
}

// Connected to toggled of all four radio buttons, so it runs both when a button turns on and when
// one turns off.
void TfraAccountReceiveMessagesInfo::UpdateEnabling()
{
    const bool allOrTop = Form->optAllOrTop->isChecked();
    Form->spnedtRetrieveAllInfoMaxKB->setEnabled(allOrTop);
    Form->cboAllOrTopMsgLines->setEnabled(allOrTop);
    Form->cboTopMsgLines->setEnabled(Form->optTop->isChecked());
}
