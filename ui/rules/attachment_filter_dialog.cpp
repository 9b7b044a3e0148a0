/*
 * Sets up the attachment-rule dialog on the shared rule-dialog base. The generated form is built
 * inside a child widget and handed to Initialise. The rule's only setting is the code chosen in
 * the condition combo.
 */
#include "ui/rules/attachment_filter_dialog.h"

#include "filtering/filter_lists.h"
#include "ui/common/window_helpers.h"
#include "ui_attachment_filter_dialog.h"

TfrmAddEditAttachmentFilter::TfrmAddEditAttachmentFilter(QWidget* parent, std::int64_t position)
    : TfrmRuleDialog(parent, kAttachmentFilter, position, 0), Form(std::make_unique<Ui::frmAddEditAttachmentFilter>())
{
    auto* area = new QWidget(this);
    Form->setupUi(area);
    Initialise(area);
}

TfrmAddEditAttachmentFilter::~TfrmAddEditAttachmentFilter() = default;

void TfrmAddEditAttachmentFilter::LoadConditions()
{
    // A new rule starts on the combo's first condition. When editing, the combo is set to the
    // stored condition.
    FillCodeCombo(Form->cboConditionType, ConditionList(Type));
    if (Editing())
        SelectComboItemByNumber(Form->cboConditionType, Working.Filter.ConditionType);
    else
        Form->cboConditionType->setCurrentIndex(0);
}

std::uint8_t TfrmAddEditAttachmentFilter::Condition() const
{
    return ChosenCode(Form->cboConditionType);
}
