/*
 * Edits the account's mail program path in an editable combo that offers the mail-program targets
 * from ProgramTargets. Validate trims the text and rejects a non-empty path naming no existing
 * file. Save and Summary read the trimmed text through Target. The Test button validates, then
 * opens the path with ShellOpen.
 */
#include "ui/accounts/account_mail_program_info_frame.h"

#include "app/utilities.h"
#include "platform/shell_open.h"
#include "storage/general_account_properties.h"
#include "storage/program_record.h"
#include "ui/accounts/input_error.h"
#include "ui/accounts/program_targets.h"
#include "ui/common/byte_limit_validator.h"
#include "ui/common/file_filters.h"
#include "ui/common/qt_text.h"
#include "ui_account_mail_program_info_frame.h"

#include <QFileDialog>
#include <QLineEdit>

TfraAccountMailProgramInfo::TfraAccountMailProgramInfo(QWidget* parent)
    : QWidget(parent), Form(std::make_unique<Ui::TfraAccountMailProgramInfo>())
{
    Form->setupUi(this);
    Form->cboMailProgram->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The byte limit applies to the combo's line edit, one under kTargetSize.
    LimitBytes(Form->cboMailProgram->lineEdit(), TProgramRecord::kTargetSize - 1);
    connect(Form->btnMailProgramBrowse, &QPushButton::clicked, this,
            &TfraAccountMailProgramInfo::btnMailProgramBrowseClick);
    connect(Form->btnMailProgramTest, &QPushButton::clicked, this, &TfraAccountMailProgramInfo::btnMailProgramTestClick);
}

TfraAccountMailProgramInfo::~TfraAccountMailProgramInfo() = default;

void TfraAccountMailProgramInfo::Load(const TGeneralAccountProperties& properties)
{
    Form->cboMailProgram->clear();
    Form->cboMailProgram->addItems(ProgramTargets(kMailProgramKind));
    // On the editable combo this sets the edit text, so the stored path shows even when it is not
    // among the offered targets.
    Form->cboMailProgram->setCurrentText(PathToQString(properties.MailProgram));
}

bool TfraAccountMailProgramInfo::Validate()
{
    const QString text = Form->cboMailProgram->currentText().trimmed();
    Form->cboMailProgram->setCurrentText(text);
    // An empty path passes and means no mail program.
    if (!text.isEmpty() && !FileExists(PathFromQString(text))) {
        ShowInputError(Form->cboMailProgram, MessageText(1013, {text}));
        return false;
    }
    return true;
}

void TfraAccountMailProgramInfo::Save(TGeneralAccountProperties& properties) const
{
    // Save does not validate; it stores the trimmed text, or an empty string when there is none.
    properties.MailProgram = PathFromQString(Target());
}

void TfraAccountMailProgramInfo::Summary(QStringList& lines) const
{
    // With no program, a fixed text stands in for the path.
    lines << MessageText(1021) + (Target().isEmpty() ? MessageText(1254) : Target());
}

QString TfraAccountMailProgramInfo::Target() const
{
    return Form->cboMailProgram->currentText().trimmed();
}

void TfraAccountMailProgramInfo::btnMailProgramBrowseClick()
{
    // Programs here carry no name extension: every file is offered.
    const QString path = QFileDialog::getOpenFileName(this, QString(), Form->cboMailProgram->currentText(), FileFilters({}),
                                                      nullptr, QFileDialog::ReadOnly);
    if (!path.isEmpty())
        Form->cboMailProgram->setCurrentText(path);
}

void TfraAccountMailProgramInfo::btnMailProgramTestClick()
{
    if (!Validate())
        return;
    // Validate accepts an empty path, so testing one gets a hint rather than an error.
    if (Target().isEmpty()) {
        ShowInputHint(Form->cboMailProgram, MessageText(1029));
        return;
    }
    ShellOpen(PathFromQString(Target()));
}
