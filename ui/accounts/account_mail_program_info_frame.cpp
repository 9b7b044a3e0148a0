#include "ui/accounts/account_mail_program_info_frame.h"

#include "app/utilities.h"
#include "platform/shell_open.h"
#include "storage/general_account_properties.h"
#include "storage/program_record.h"
#include "ui/accounts/input_error.h"
#include "ui/accounts/program_targets.h"
#include "ui/common/byte_limit_validator.h"
#include "ui/common/qt_text.h"
#include "ui_account_mail_program_info_frame.h"

#include <QFileDialog>
#include <QLineEdit>

TfraAccountMailProgramInfo::TfraAccountMailProgramInfo(QWidget* parent)
    : QWidget(parent), Form(std::make_unique<Ui::TfraAccountMailProgramInfo>())
{
    Form->setupUi(this);
    Form->cboMailProgram->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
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
    Form->cboMailProgram->setCurrentText(ToQString(properties.MailProgram));
}

bool TfraAccountMailProgramInfo::Validate()
{
    const QString text = Form->cboMailProgram->currentText().trimmed();
    Form->cboMailProgram->setCurrentText(text);
    if (!text.isEmpty() && !FileExists(FromQString(text))) {
        ShowInputError(Form->cboMailProgram, MessageText(1013, {FromQString(text)}));
        return false;
    }
    return true;
}

void TfraAccountMailProgramInfo::Save(TGeneralAccountProperties& properties) const
{
    properties.MailProgram = FromQString(Target());
}

void TfraAccountMailProgramInfo::Summary(QStringList& lines) const
{
    lines << MessageText(1021) + (Target().isEmpty() ? MessageText(1254) : Target());
}

QString TfraAccountMailProgramInfo::Target() const
{
    return Form->cboMailProgram->currentText().trimmed();
}

void TfraAccountMailProgramInfo::btnMailProgramBrowseClick()
{
    const QString filter = MessageText(1028) + " (*.exe *.EXE);;" + MessageText(1026) + " (*)";
    const QString path = QFileDialog::getOpenFileName(this, QString(), Form->cboMailProgram->currentText(), filter,
                                                      nullptr, QFileDialog::ReadOnly);
    if (!path.isEmpty())
        Form->cboMailProgram->setCurrentText(path);
}

void TfraAccountMailProgramInfo::btnMailProgramTestClick()
{
    if (!Validate())
        return;
    if (Target().isEmpty()) {
        ShowInputHint(Form->cboMailProgram, MessageText(1029));
        return;
    }
    ShellOpen(FromQString(Target()));
}
