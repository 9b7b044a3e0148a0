/*
 * Runs the dialog that adds a web page entry or edits one in the programs file. The constructor
 * loads the entry when the id is found and wires the buttons. btnOKClick checks the trimmed name
 * and URL against the other web pages before it writes, and ProgramId then gives the id the write
 * left in Entry.
 */
#include "ui/programs/add_edit_webpage_dialog.h"

#include "app/string_table.h"
#include "platform/shell_open.h"
#include "storage/programs_file.h"
#include "ui/accounts/input_error.h"
#include "ui/common/byte_limit_validator.h"
#include "ui/common/help.h"
#include "ui/common/qt_text.h"
#include "ui_add_edit_webpage_dialog.h"

TfrmAddEditWebpage::TfrmAddEditWebpage(QWidget* parent, std::int32_t id)
    : QDialog(parent), Form(std::make_unique<Ui::TfrmAddEditWebpage>()), Id(id)
{
    Form->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    LimitBytes(Form->edtName, TProgramRecord::kNameSize - 1);
    LimitBytes(Form->edtURL, TProgramRecord::kTargetSize - 1);
    LimitBytes(Form->mmComment, TProgramRecord::kCommentSize - 1);
    setWindowTitle(MessageText(id < 0 ? 1037 : 1038, {MessageText(1045)}));
    // Kind is set before the lookup, so a new entry, or an id that is not found, is still written
    // as a web page.
    Entry.Kind = kWebpageKind;
    // When the id is not found the boxes stay empty, and OK later calls UpdateProgram with this
    // id.
    if (id >= 0 && TProgramsFile().FindById(Entry, id)) {
        Form->edtName->setText(ToQString(Entry.Name));
        Form->edtURL->setText(ToQString(Entry.Target));
        Form->mmComment->setPlainText(ToQString(Entry.Comment));
    }
    // Leaving the URL box copies the URL into a name that is empty or only blanks, so a page named
    // after its URL needs no typing.
    connect(Form->edtURL, &QLineEdit::editingFinished, this, [this] {
        if (Form->edtName->text().trimmed().isEmpty())
            Form->edtName->setText(Form->edtURL->text());
    });
    connect(Form->btnTest, &QPushButton::clicked, this, [this] {
        // Test opens the trimmed URL with the shell; an empty URL only shows a hint on the box,
        // not the error that OK shows.
        const QString url = Form->edtURL->text().trimmed();
        if (url.isEmpty())
            ShowInputHint(Form->edtURL, MessageText(1046));
        else
            ShellOpen(url.toStdString());
    });
    connect(Form->btnOK, &QPushButton::clicked, this, &TfrmAddEditWebpage::btnOKClick);
    connect(Form->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(Form->btnHelp, &QPushButton::clicked, this, [] { ShowHelpTopic(1020); });
    Form->edtURL->setFocus();
}

TfrmAddEditWebpage::~TfrmAddEditWebpage()
{
    // Leaving the box while the dialog goes would reach a form already gone.
    disconnect(Form->edtURL, nullptr, this, nullptr);
}

void TfrmAddEditWebpage::btnOKClick()
{
    TProgramsFile programs;
    std::int32_t other;
    // The trimmed name is written back into the box, so the user sees exactly what is checked and
    // stored.
    Form->edtName->setText(Form->edtName->text().trimmed());
    const std::string name = FromQString(Form->edtName->text());
    if (name.empty()) {
        ShowInputError(Form->edtName, MessageText(1042));
        return;
    }
    // A duplicate name is refused only when it belongs to another entry; an edit that keeps its
    // own name passes because other equals Id.
    if (programs.FindProgramByName(kWebpageKind, name, other) && other != Id) {
        ShowInputError(Form->edtName, MessageText(1041, {ToQString(name)}));
        return;
    }
    const std::string url = FromQString(Form->edtURL->text().trimmed());
    if (url.empty()) {
        ShowInputError(Form->edtURL, MessageText(1043));
        return;
    }
    // The URL gets the same rule: a match is refused only when it belongs to another web page.
    if (programs.FindProgramByTarget(kWebpageKind, url, other) && other != Id) {
        ShowInputError(Form->edtURL, MessageText(1044, {ToQString(url)}));
        return;
    }
    Entry.Name = name;
    Entry.Target = url;
    // Parameters, start position and run mode are cleared, so the stored web page carries none of
    // them.
    Entry.Parameters.clear();
    Entry.StartPosition.clear();
    Entry.RunMode = 0;
    Entry.Comment = FromQString(Form->mmComment->toPlainText());
    // An Id below zero adds a new entry, otherwise the entry with Id is replaced; if the write
    // fails the dialog stays open.
    const bool written = Id < 0 ? programs.AddProgram(Entry) : programs.UpdateProgram(Entry, Id);
    if (!written)
        return;
    // The manager reads this through ProgramId after exec to show the row of the entry just
    // written.
    Id = Entry.Id;
    accept();
}
