/*
 * Adds or edits one mail program record in the programs file. An id below 0 means add; otherwise
 * the record with that id is loaded into the form. The name, target, parameters, start folder and
 * comment boxes are each limited to one byte short of their record field. Leaving the target box
 * or browsing fills the name and start folder from the path while they are empty, or, when
 * browsing, while they still match the old path. OK checks for a name, a free name, a target, a
 * free target and an existing file, in that order, then writes the record.
 */
#include "ui/programs/add_edit_mail_program_dialog.h"

#include "app/utilities.h"
#include "app/string_table.h"
#include "platform/shell_open.h"
#include "storage/programs_file.h"
#include "ui/accounts/input_error.h"
#include "ui/common/byte_limit_validator.h"
#include "ui/common/file_filters.h"
#include "ui/common/help.h"
#include "ui/common/qt_text.h"
#include "ui_add_edit_mail_program_dialog.h"

#include <QFileDialog>
#include <QFileInfo>

namespace {

QString DisplayName(const QString& path)
{
    // The name is the one TProgramsFile derives from the path.
    return ToQString(TProgramsFile::ProgramNameFromPath(FromQString(path)));
}

QString FolderOf(const QString& path)
{
    // An empty path gives an empty folder rather than whatever QFileInfo makes of an empty path.
    return path.isEmpty() ? QString() : QFileInfo(path).absolutePath();
}

} // namespace

TfrmAddEditMailProgram::TfrmAddEditMailProgram(QWidget* parent, std::int32_t id)
    : QDialog(parent), Form(std::make_unique<Ui::TfrmAddEditMailProgram>()), Id(id)
{
    Form->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    LimitBytes(Form->edtName, TProgramRecord::kNameSize - 1);
    LimitBytes(Form->edtTarget, TProgramRecord::kTargetSize - 1);
    LimitBytes(Form->edtParameters, TProgramRecord::kParametersSize - 1);
    LimitBytes(Form->edtStartPosition, TProgramRecord::kStartPositionSize - 1);
    LimitBytes(Form->mmComment, TProgramRecord::kCommentSize - 1);
    // Uses string 1037 for a new record and 1038 for an existing one, each filled with string
    // 1039.
    setWindowTitle(MessageText(id < 0 ? 1037 : 1038, {MessageText(1039)}));
    Entry.Kind = kMailProgramKind;
    // If the id is not found, the form stays empty, and OK will still call UpdateProgram with that
    // id.
    if (id >= 0 && TProgramsFile().FindById(Entry, id)) {
        Form->edtName->setText(ToQString(Entry.Name));
        Form->edtTarget->setText(PathToQString(Entry.Target));
        Form->edtParameters->setText(ToQString(Entry.Parameters));
        Form->edtStartPosition->setText(PathToQString(Entry.StartPosition));
        // A stored run mode of 3 or more shows the first mode.
        Form->cboRunMode->setCurrentIndex(Entry.RunMode < 3 ? Entry.RunMode : 0);
        Form->mmComment->setPlainText(ToQString(Entry.Comment));
    }
    connect(Form->edtTarget, &QLineEdit::editingFinished, this, &TfrmAddEditMailProgram::TargetLeft);
    connect(Form->btnBrowse, &QPushButton::clicked, this, &TfrmAddEditMailProgram::btnBrowseClick);
    connect(Form->btnTest, &QPushButton::clicked, this, &TfrmAddEditMailProgram::btnTestClick);
    connect(Form->btnOK, &QPushButton::clicked, this, &TfrmAddEditMailProgram::btnOKClick);
    connect(Form->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(Form->btnHelp, &QPushButton::clicked, this, [] { ShowHelpTopic(1018); });
    Form->edtTarget->setFocus();
}

TfrmAddEditMailProgram::~TfrmAddEditMailProgram()
{
    // Leaving the box while the dialog goes would reach a form already gone.
    disconnect(Form->edtTarget, nullptr, this, nullptr);
}

// Paths are case-sensitive here, so the full path keeps its letters.
void TfrmAddEditMailProgram::NormalizeTarget()
{
    const QString target = Form->edtTarget->text().trimmed();
    // An empty target stays empty rather than being normalized.
    Form->edtTarget->setText(target.isEmpty() ? target : PathToQString(NormalizeFileName(PathFromQString(target))));
}

void TfrmAddEditMailProgram::TargetLeft()
{
    NormalizeTarget();
    const QString target = Form->edtTarget->text();
    // Only empty fields are filled, so a name or folder the user typed survives leaving the target
    // box.
    if (Form->edtName->text().trimmed().isEmpty())
        Form->edtName->setText(DisplayName(target));
    if (Form->edtStartPosition->text().trimmed().isEmpty())
        Form->edtStartPosition->setText(FolderOf(target));
}

void TfrmAddEditMailProgram::btnBrowseClick()
{
    // The old target decides, further down, whether the name and start folder still hold values
    // derived from it.
    const QString previous = Form->edtTarget->text();
    // Programs here carry no name extension: every file is offered.
    const QString path =
        QFileDialog::getOpenFileName(this, QString(), previous, FileFilters({}), nullptr, QFileDialog::ReadOnly);
    if (path.isEmpty())
        return;
    Form->edtTarget->setText(path);
    const QString name = Form->edtName->text().trimmed();
    // The name is replaced when it is empty or still equals, ignoring case, the name derived from
    // the old path. A name the user changed is kept.
    if (name.isEmpty() || name.compare(DisplayName(previous), Qt::CaseInsensitive) == 0)
        Form->edtName->setText(DisplayName(path));
    const QString start = Form->edtStartPosition->text().trimmed();
    // The same rule applies to the start folder: it follows the new path only while it is empty or
    // still the old path's folder.
    if (start.isEmpty() || start.compare(FolderOf(previous), Qt::CaseInsensitive) == 0)
        Form->edtStartPosition->setText(FolderOf(path));
}

void TfrmAddEditMailProgram::btnTestClick()
{
    const QString target = Form->edtTarget->text().trimmed();
    // An empty target shows a hint, a missing file shows an error, and an existing file is opened
    // through the shell.
    if (target.isEmpty())
        ShowInputHint(Form->edtTarget, MessageText(1040));
    else if (FileExists(PathFromQString(target)))
        ShellOpen(PathFromQString(target));
    else
        ShowInputError(Form->edtTarget, MessageText(1036, {target}));
}

void TfrmAddEditMailProgram::btnOKClick()
{
    TProgramsFile programs;
    std::int32_t other;
    // The trimmed name is written back, so the box shows exactly what is checked and saved.
    Form->edtName->setText(Form->edtName->text().trimmed());
    const std::string name = FromQString(Form->edtName->text());
    if (name.empty()) {
        ShowInputError(Form->edtName, MessageText(1033));
        return;
    }
    // A match carrying this record's own id is allowed, so an edit may keep its name. Any match
    // with another id is refused.
    if (programs.FindProgramByName(kMailProgramKind, name, other) && other != Id) {
        ShowInputError(Form->edtName, MessageText(1032, {ToQString(name)}));
        return;
    }
    NormalizeTarget();
    const std::string target = PathFromQString(Form->edtTarget->text());
    if (target.empty()) {
        ShowInputError(Form->edtTarget, MessageText(1034));
        return;
    }
    // known is needed again below: a target already in the file under this record's id skips the
    // existence check.
    const bool known = programs.FindProgramByTarget(kMailProgramKind, target, other);
    if (known && other != Id) {
        ShowInputError(Form->edtTarget, MessageText(1035, {PathToQString(target)}));
        return;
    }
    // Only a target new to the file must exist on disk, so an edit can keep a target that is no
    // longer there.
    if (!known && !FileExists(target)) {
        ShowInputError(Form->edtTarget, MessageText(1036, {PathToQString(target)}));
        return;
    }
    Entry.Name = name;
    Entry.Target = target;
    Entry.Parameters = FromQString(Form->edtParameters->text());
    Entry.StartPosition = PathFromQString(Form->edtStartPosition->text());
    // The combo index is stored as the run mode, matching the 0..2 range the constructor accepts.
    Entry.RunMode = static_cast<std::uint8_t>(Form->cboRunMode->currentIndex());
    Entry.Comment = FromQString(Form->mmComment->toPlainText());
    const bool written = Id < 0 ? programs.AddProgram(Entry) : programs.UpdateProgram(Entry, Id);
    // On a failed write the dialog stays open, and the form's values are already copied into
    // Entry.
    if (!written)
        return;
    // After a write, Id takes Entry.Id, so a caller reading it after accept gets that value.
    Id = Entry.Id;
    accept();
}
