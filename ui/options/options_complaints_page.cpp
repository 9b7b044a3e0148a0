/*
 * The template files from ComplaintsFileList appear once in the list widget and once in each of
 * three combo boxes. Each entry stores its path under kPathRole and shows the description. Load
 * fills all four widgets and picks the stored path in each combo. Save stores each combo's chosen
 * path. Add, edit and delete act on the files at once through the template dialog and std::remove.
 * They then update every entry holding that path, with paths matched without regard to case.
 */
#include "ui/options/options_complaints_page.h"
#include "ui_options_complaints_page.h"

#include "app/settings.h"
#include "filtering/complaints_file.h"
#include "ui/common/qt_text.h"
#include "ui/common/window_helpers.h"
#include "ui/rules/complaint_template_dialog.h"


#include <cstdio>


namespace {

// The item data role under which each entry keeps its template path as a QByteArray.
constexpr int kPathRole = Qt::UserRole;

// Paths stay the bytes the file system knows: a name made from a description is in
// the code page.
QByteArray PathOf(const std::string& path)
{
    return QByteArray::fromStdString(path);
}

bool SamePath(const QVariant& data, const QByteArray& path)
{
    // Case is ignored, so two paths that differ only in case count as the same template.
    return data.toByteArray().compare(path, Qt::CaseInsensitive) == 0;
}

// The first entry with the path, compared without regard to case; -1 when none.
int FindPath(QComboBox* combo, const QByteArray& path)
{
    for (int i = 0; i < combo->count(); ++i)
        if (SamePath(combo->itemData(i, kPathRole), path))
            return i;
    return -1;
}

// The list widget search, with the same rule as the combo search above.
int FindPath(QListWidget* list, const QByteArray& path)
{
    for (int i = 0; i < list->count(); ++i)
        if (SamePath(list->item(i)->data(kPathRole), path))
            return i;
    return -1;
}

} // namespace

TfraOptionsComplaints::TfraOptionsComplaints(QWidget* parent)
    : TOptionsPage(parent), Form(std::make_unique<Ui::TfraOptionsComplaints>())
{
    Form->setupUi(this);
    // The order fixes index 0, 1 and 2 to the error-message, sender and administrator settings
    // read in Load and written in Save.
    Choices = {Form->cboErrorMessages, Form->cboComplainToUsers, Form->cboComplainToAdmins};
    connect(Form->lstComplaintMessage, &QListWidget::currentRowChanged, this, [this] { UpdateEnabling(); });
    connect(Form->lstComplaintMessage, &QListWidget::itemDoubleClicked, this, [this] { EditTemplate(); });
    connect(Form->btnAddComplaintMessage, &QPushButton::clicked, this, &TfraOptionsComplaints::AddTemplate);
    connect(Form->btnEditComplaintMessage, &QPushButton::clicked, this, &TfraOptionsComplaints::EditTemplate);
    connect(Form->btnDeleteComplaintMessage, &QPushButton::clicked, this, &TfraOptionsComplaints::DeleteTemplate);
}

TfraOptionsComplaints::~TfraOptionsComplaints() = default;

void TfraOptionsComplaints::Load(const TSettings& settings)
{
    for (const TComplaintsFileInfo& info : ComplaintsFileList())
        Append(info.Path, info.Description);
    Form->lstComplaintMessage->setCurrentRow(Form->lstComplaintMessage->count() > 0 ? 0 : -1);
    const std::string stored[] = {settings.DefaultSendErrorMessageFilePathName(),
                                  settings.DefaultComplainToUserMessageFilePathName(),
                                  settings.DefaultComplainToAdminMessageFilePathName()};
    for (int i = 0; i < 3; ++i)
        Choices[i]->setCurrentIndex(FindPath(Choices[i], PathOf(stored[i])));
    TOptionsPage::Load(settings);
}

void TfraOptionsComplaints::Save(TSettings& settings)
{
    std::string chosen[3];
    for (int i = 0; i < 3; ++i) {
        QComboBox* combo = Choices[i];
        if (combo->currentIndex() >= 0)
            chosen[i] = combo->currentData(kPathRole).toByteArray().toStdString();
    }
    settings.SetDefaultSendErrorMessageFilePathName(chosen[0]);
    settings.SetDefaultComplainToUserMessageFilePathName(chosen[1]);
    settings.SetDefaultComplainToAdminMessageFilePathName(chosen[2]);
    TOptionsPage::Save(settings);
}

void TfraOptionsComplaints::UpdateEnabling()
{
    const bool selected = Form->lstComplaintMessage->currentRow() >= 0;
    Form->btnEditComplaintMessage->setEnabled(selected);
    Form->btnDeleteComplaintMessage->setEnabled(selected);
}

void TfraOptionsComplaints::Append(const std::string& path, const std::string& description)
{
    // Passing the list as parent adds the item to it and gives the list ownership.
    auto* item = new QListWidgetItem(ToQString(description), Form->lstComplaintMessage);
    item->setData(kPathRole, PathOf(path));
    // Every template is offered in all three combos, in the same order as the list.
    for (int i = 0; i < 3; ++i)
        Choices[i]->addItem(ToQString(description), PathOf(path));
}

void TfraOptionsComplaints::AddTemplate()
{
    TfrmAddEditComplaintsFile dialog(this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The new template goes last in every widget, whatever its description.
    Append(dialog.Path(), TComplaintsFile::DescriptionOf(dialog.Path()));
    Form->lstComplaintMessage->setCurrentRow(Form->lstComplaintMessage->count() - 1);
}

void TfraOptionsComplaints::EditTemplate()
{
    const QListWidgetItem* item = Form->lstComplaintMessage->currentItem();
    if (!item)
        return;
    const QByteArray path = item->data(kPathRole).toByteArray();
    TfrmAddEditComplaintsFile dialog(this, path.toStdString());
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The description is read back from the file, and every entry holding the old path, in the
    // list and in each combo, shows it.
    const QString description = ToQString(TComplaintsFile::DescriptionOf(dialog.Path()));
    for (int i = 0; i < Form->lstComplaintMessage->count(); ++i)
        if (SamePath(Form->lstComplaintMessage->item(i)->data(kPathRole), path))
            Form->lstComplaintMessage->item(i)->setText(description);
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < Choices[c]->count(); ++i)
            if (SamePath(Choices[c]->itemData(i, kPathRole), path))
                Choices[c]->setItemText(i, description);
}

void TfraOptionsComplaints::DeleteTemplate()
{
    const int row = Form->lstComplaintMessage->currentRow();
    if (row < 0 || !AskDeleteForGood(this, MessageText(1241)))
        return;
    const QByteArray path = Form->lstComplaintMessage->item(row)->data(kPathRole).toByteArray();
    // The file goes from disk at once, so "取消" on the dialog does not bring it back.
    std::remove(path.constData());
    if (const int at = FindPath(Form->lstComplaintMessage, path); at >= 0)
        delete Form->lstComplaintMessage->takeItem(at);
    for (QComboBox* combo : Choices) {
        const int at = FindPath(combo, path);
        if (at < 0)
            continue;
        // A choice whose template went is left empty rather than moved to another.
        const bool chosen = combo->currentIndex() == at;
        combo->removeItem(at);
        if (chosen)
            combo->setCurrentIndex(-1);
    }
    const int count = Form->lstComplaintMessage->count();
    // The selection stays on the same row or moves to the new last one; deleting row 2 of three
    // rows selects row 1.
    Form->lstComplaintMessage->setCurrentRow(count == 0 ? -1 : std::min(row, count - 1));
    // Refreshes the edit and delete buttons for the new selection.
    UpdateEnabling();
}
