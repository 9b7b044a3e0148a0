/*
 * Lists the web page entries by name with their URLs and lets the user add, edit, delete and
 * rename them in place. Each row keeps its entry id under Qt::UserRole in the name column and
 * takes its text from the file through ShowRow. Setting a row's text or data emits itemChanged,
 * which is wired to Renamed, so Filling marks every change the code makes itself and only an edit
 * by the user is written back. Modified tells the caller that an entry was changed.
 */
#include "ui/programs/webpage_manager_dialog.h"

#include "storage/programs_file.h"
#include "ui/common/busy_cursor.h"
#include "ui/common/help.h"
#include "ui/common/name_sorted_item.h"
#include "ui/common/qt_text.h"
#include "ui/common/window_helpers.h"
#include "ui/programs/add_edit_webpage_dialog.h"
#include "ui/programs/program_rows.h"
#include "ui_webpage_manager_dialog.h"

#include <QHeaderView>
#include <QMessageBox>

namespace {

enum { kNameColumn, kUrlColumn };

} // namespace

TfrmWebpageManager::TfrmWebpageManager(QWidget* parent)
    : QDialog(parent), Form(std::make_unique<Ui::TfrmWebpageManager>())
{
    Form->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    QTreeWidget* list = Form->lvwWebpage;
    list->setHeaderLabels({QStringLiteral("名称"), QStringLiteral("URL")});
    list->setColumnWidth(kNameColumn, 185);
    list->header()->setSectionsClickable(false);
    // Editing starts with the edit key or with a click on a row that is already selected; a double
    // click is left for Properties.
    list->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    connect(list, &QTreeWidget::itemChanged, this, &TfrmWebpageManager::Renamed);
    connect(list, &QTreeWidget::itemSelectionChanged, this, &TfrmWebpageManager::UpdateButtons);
    connect(list, &QTreeWidget::itemDoubleClicked, this, &TfrmWebpageManager::btnPropertiesClick);
    connect(Form->btnAdd, &QPushButton::clicked, this, &TfrmWebpageManager::btnAddClick);
    connect(Form->btnProperties, &QPushButton::clicked, this, &TfrmWebpageManager::btnPropertiesClick);
    connect(Form->btnDelete, &QPushButton::clicked, this, &TfrmWebpageManager::btnDeleteClick);
    connect(Form->btnClose, &QPushButton::clicked, this, &QDialog::accept);
    connect(Form->btnHelp, &QPushButton::clicked, this, [] { ShowHelpTopic(1019); });
    Fill();
}

TfrmWebpageManager::~TfrmWebpageManager() = default;

void TfrmWebpageManager::Fill()
{
    TBusyCursor busy;
    Filling = true;
    Form->lvwWebpage->clear();
    for (const TProgramRecord& entry : ProgramEntries(kWebpageKind)) {
        auto* item = new TNameSortedItem(Form->lvwWebpage, kNameColumn);
        item->setData(kNameColumn, Qt::UserRole, entry.Id);
        // Only rows with this flag can be renamed in place.
        item->setFlags(item->flags() | Qt::ItemIsEditable);
        ShowRow(item, entry.Id);
    }
    // Filling is cleared before sorting and selecting, which change no item text.
    Filling = false;
    Form->lvwWebpage->sortItems(kNameColumn, Qt::AscendingOrder);
    if (Form->lvwWebpage->topLevelItemCount() > 0)
        SelectRow(Form->lvwWebpage->topLevelItem(0));
    UpdateButtons();
}

void TfrmWebpageManager::ShowRow(QTreeWidgetItem* item, std::int32_t id)
{
    TProgramRecord entry;
    if (!TProgramsFile().FindById(entry, id))
        return;
    // The old value is restored rather than cleared. A call inside Fill or btnAddClick leaves
    // Filling set for the rest of their work, and a call from Renamed, where Filling is false,
    // ends with it false again.
    const bool filling = Filling;
    Filling = true;
    item->setText(kNameColumn, ToQString(entry.Name));
    item->setText(kUrlColumn, ToQString(entry.Target));
    Filling = filling;
}

void TfrmWebpageManager::SelectRow(QTreeWidgetItem* item)
{
    Form->lvwWebpage->sortItems(kNameColumn, Qt::AscendingOrder);
    Form->lvwWebpage->setCurrentItem(item);
    Form->lvwWebpage->scrollToItem(item);
}

void TfrmWebpageManager::UpdateButtons()
{
    const bool selected = !Form->lvwWebpage->selectedItems().isEmpty();
    Form->btnProperties->setEnabled(selected);
    Form->btnDelete->setEnabled(selected);
}

void TfrmWebpageManager::Renamed(QTreeWidgetItem* item, int column)
{
    // Changes the code makes itself, and any change to the URL column, are not treated as renames.
    if (Filling || column != kNameColumn)
        return;
    const std::int32_t id = item->data(kNameColumn, Qt::UserRole).toInt();
    TProgramsFile programs;
    TProgramRecord entry;
    // A row whose entry is no longer in the file is left alone.
    if (!programs.FindById(entry, id))
        return;
    const QString name = item->text(kNameColumn);
    // A name equal to the stored one, ignoring case, is not written; renaming Docs to docs, for
    // example, keeps Docs in the file.
    if (name.compare(ToQString(entry.Name), Qt::CaseInsensitive) == 0)
        return;
    std::int32_t other;
    // A name already used by another web page is refused with a warning, and the row shows the
    // stored name again.
    if (programs.FindProgramByName(kWebpageKind, FromQString(name), other) && other != id) {
        QMessageBox::warning(this, AppTitle(), MessageText(1041, {name}));
        ShowRow(item, id);
        return;
    }
    // Only the name changes; the rest of the entry is written back as it was read.
    Modified = true;
    entry.Name = FromQString(name);
    programs.UpdateProgram(entry, id);
}

void TfrmWebpageManager::btnAddClick()
{
    TfrmAddEditWebpage dialog(this, -1);
    if (dialog.exec() == QDialog::Accepted) {
        Modified = true;
        // setData and setFlags on a row already in the list can emit itemChanged, so Filling stays
        // set until ShowRow has put the text in.
        Filling = true;
        auto* item = new TNameSortedItem(Form->lvwWebpage, kNameColumn);
        item->setData(kNameColumn, Qt::UserRole, dialog.ProgramId());
        item->setFlags(item->flags() | Qt::ItemIsEditable);
        ShowRow(item, dialog.ProgramId());
        Filling = false;
        SelectRow(item);
    }
    UpdateButtons();
}

void TfrmWebpageManager::btnPropertiesClick()
{
    QTreeWidgetItem* item = Form->lvwWebpage->currentItem();
    if (!item)
        return;
    TfrmAddEditWebpage dialog(this, item->data(kNameColumn, Qt::UserRole).toInt());
    if (dialog.exec() == QDialog::Accepted) {
        Modified = true;
        // The row reloads using the id the dialog reports after its write.
        ShowRow(item, dialog.ProgramId());
        SelectRow(item);
    }
}

void TfrmWebpageManager::btnDeleteClick()
{
    QTreeWidgetItem* item = Form->lvwWebpage->currentItem();
    if (!item || !AskDeleteForGood(this, MessageText(1124)))
        return;
    // The row is removed only if the file deletion succeeds.
    if (!TProgramsFile().DeleteProgram(item->data(kNameColumn, Qt::UserRole).toInt()))
        return;
    DeleteRowAndSelectNext(Form->lvwWebpage, item);
    Modified = true;
    UpdateButtons();
}
