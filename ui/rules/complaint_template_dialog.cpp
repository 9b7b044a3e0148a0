/*
 * Adds or edits a complaint template in one dialog. With a path, the template file is loaded into
 * the fields; with an empty path, the fields start blank. OK first checks the required fields,
 * then writes every field back through TComplaintsFile and saves it. The dialog is accepted only
 * when the save succeeds. Line breaks appear as "\n" in the editor and are stored as "\r\n".
 */
#include "ui/rules/complaint_template_dialog.h"

#include "app/global_names.h"
#include "filtering/complaints_file.h"
#include "ui/common/help.h"
#include "ui/common/qt_text.h"
#include "ui_complaint_template_dialog.h"

#include <QMessageBox>
#include <QPushButton>

TfrmAddEditComplaintsFile::TfrmAddEditComplaintsFile(QWidget* parent, const std::string& path)
    : QDialog(parent), Form(std::make_unique<Ui::frmAddEditComplaintsFile>()), SavedPath(path)
{
    Form->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowTitle(MessageText(path.empty() ? 1037 : 1239, {"投诉邮件"}));
    Form->bbxButtons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    Form->bbxButtons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    Form->bbxButtons->button(QDialogButtonBox::Help)->setText(QStringLiteral("帮助(&H)"));
    connect(Form->bbxButtons, &QDialogButtonBox::accepted, this, &TfrmAddEditComplaintsFile::OkClicked);
    connect(Form->bbxButtons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(Form->bbxButtons, &QDialogButtonBox::helpRequested, this, [] { ShowHelpTopic(1016); });
    // An empty path means a new template, so nothing is loaded.
    if (!path.empty()) {
        TComplaintsFile file(path);
        file.Load();
        Form->edtDescription->setText(ToQString(file.Description));
        Form->edtSubject->setText(ToQString(file.Subject));
        Form->edtFrom->setText(ToQString(file.From));
        Form->edtCc->setText(ToQString(file.Cc));
        Form->mmMessageText->setPlainText(ToQString(file.MessageText).remove('\r'));
        Form->chkAppendSubject->setChecked(file.AppendSubject);
        Form->chkIncludeHeaders->setChecked(file.IncludeHeaders);
        Form->chkIncludeMessage->setChecked(file.IncludeMessage);
    }
}

TfrmAddEditComplaintsFile::~TfrmAddEditComplaintsFile() = default;

void TfrmAddEditComplaintsFile::OkClicked()
{
    // Each required control is paired with the text of its warning. Only the first empty control,
    // in this order, is reported and given the focus.
    const std::pair<QWidget*, int> required[] = {{Form->edtDescription, 1236},
                                                 {Form->edtSubject, 1237},
                                                 {Form->mmMessageText, 1238}};
    for (const auto& [control, text] : required) {
        // The message text is a plain-text editor and the other two are line edits, so each is
        // read its own way.
        const bool empty = control == Form->mmMessageText ? Form->mmMessageText->toPlainText().isEmpty()
                                                          : static_cast<QLineEdit*>(control)->text().isEmpty();
        if (empty) {
            QMessageBox::warning(this, AppTitle(), MessageText(text));
            control->setFocus();
            return;
        }
    }
    // For a new template SavedPath is empty. After Save, file.Path names the file that was
    // written.
    TComplaintsFile file(SavedPath);
    file.Description = FromQString(Form->edtDescription->text());
    file.Subject = FromQString(Form->edtSubject->text());
    file.From = FromQString(Form->edtFrom->text());
    file.Cc = FromQString(Form->edtCc->text());
    file.MessageText = FromQString(Form->mmMessageText->toPlainText().replace('\n', QStringLiteral("\r\n")));
    file.AppendSubject = Form->chkAppendSubject->isChecked();
    file.IncludeHeaders = Form->chkIncludeHeaders->isChecked();
    file.IncludeMessage = Form->chkIncludeMessage->isChecked();
    if (!file.Save()) {
        // If no file was named, the failure message shows the complaints folder instead.
        const std::string where = file.Path.empty() ? HomePath(kComplaintsFolder) : file.Path;
        QMessageBox::warning(this, AppTitle(), NamedText("TemplateSaveFailed") + '\n' + QString::fromStdString(where));
        return;
    }
    // Path() now returns the saved file, including a newly created one.
    SavedPath = file.Path;
    accept();
}
