/*
 * Lets the user pick or type the account's web page, offering the stored web page targets as
 * choices. Target is the trimmed text that Save writes and the test button opens.
 */
#include "ui/accounts/account_webpage_info_frame.h"

#include "platform/shell_open.h"
#include "storage/account_record.h"
#include "storage/program_record.h"
#include "ui/accounts/input_error.h"
#include "ui/accounts/program_targets.h"
#include "ui/common/byte_limit_validator.h"
#include "ui/common/qt_text.h"
#include "ui_account_webpage_info_frame.h"

#include <QLineEdit>

TfraAccountWebpageInfo::TfraAccountWebpageInfo(QWidget* parent)
    : QWidget(parent), Form(std::make_unique<Ui::TfraAccountWebpageInfo>())
{
    Form->setupUi(this);
    Form->cboWebpage->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Typed text is capped at one byte under the program record's target size.
    LimitBytes(Form->cboWebpage->lineEdit(), TProgramRecord::kTargetSize - 1);
    connect(Form->btnWebpageTest, &QPushButton::clicked, this, &TfraAccountWebpageInfo::btnWebpageTestClick);
}

TfraAccountWebpageInfo::~TfraAccountWebpageInfo() = default;

void TfraAccountWebpageInfo::Load(const TAccountRecord& record)
{
    // Clearing first keeps a second Load from listing the targets twice. setCurrentText then shows
    // the stored page even when it is not in the list.
    Form->cboWebpage->clear();
    Form->cboWebpage->addItems(ProgramTargets(kWebpageKind));
    Form->cboWebpage->setCurrentText(ToQString(record.Webpage));
}

void TfraAccountWebpageInfo::Save(TAccountRecord& record) const
{
    record.Webpage = FromQString(Target());
}

void TfraAccountWebpageInfo::Summary(QStringList& lines) const
{
    // An empty target shows a placeholder message instead of a blank.
    lines << MessageText(1022) + (Target().isEmpty() ? MessageText(1254) : Target());
}

QString TfraAccountWebpageInfo::Target() const
{
    return Form->cboWebpage->currentText().trimmed();
}

void TfraAccountWebpageInfo::btnWebpageTestClick()
{
    // An empty box only gets a hint; nothing is opened.
    if (Target().isEmpty()) {
        ShowInputHint(Form->cboWebpage, MessageText(1030));
        return;
    }
    ShellOpen(Target().toStdString());
}
