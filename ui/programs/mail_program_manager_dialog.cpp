/*
 * Shows every mail program of the programs file in a three-column list, with an icon on the
 * default one, and lets the user add, edit, delete, set the default or search for installed
 * programs. Each row keeps its entry id under Qt::UserRole in the name column and takes its text
 * from the file through ShowRow, so a row shows stored data after each change. Fill rebuilds the
 * whole list, while the button handlers change single rows and then re-sort through SelectRow.
 * Modified records additions, edits and deletions for the caller.
 */
#include "ui/programs/mail_program_manager_dialog.h"

#include "import/mail_program_search.h"
#include "storage/programs_file.h"
#include "ui/common/busy_cursor.h"
#include "ui/common/help.h"
#include "ui/common/name_sorted_item.h"
#include "ui/common/pictures.h"
#include "ui/common/qt_text.h"
#include "ui/common/window_helpers.h"
#include "ui/programs/add_edit_mail_program_dialog.h"
#include "ui/programs/program_rows.h"
#include "ui_mail_program_manager_dialog.h"

#include <QHeaderView>

namespace {

// Column order of the list; IdOf and every setText and setIcon call use these.
enum { kDefaultColumn, kNameColumn, kTargetColumn };

std::int32_t IdOf(const QTreeWidgetItem* item)
{
    // Returns the id set by AddRow; toInt gives 0 for a row that has no id stored.
    return item->data(kNameColumn, Qt::UserRole).toInt();
}

} // namespace

TfrmMailProgramManager::TfrmMailProgramManager(QWidget* parent)
    : QDialog(parent), Form(std::make_unique<Ui::TfrmMailProgramManager>())
{
    Form->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    QTreeWidget* list = Form->lvwMailProgram;
    list->setHeaderLabels({QStringLiteral("默认"), QStringLiteral("名称"), QStringLiteral("目标")});
    // The default column holds only the icon, so it is fixed and narrow.
    list->header()->setSectionResizeMode(kDefaultColumn, QHeaderView::Fixed);
    list->setColumnWidth(kDefaultColumn, 36);
    list->setColumnWidth(kNameColumn, 150);
    list->header()->setSectionsClickable(false);
    // There is no in-place editing here: names change only through the add-edit dialog.
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(list, &QTreeWidget::itemSelectionChanged, this, &TfrmMailProgramManager::UpdateButtons);
    connect(list, &QTreeWidget::itemDoubleClicked, this, &TfrmMailProgramManager::btnPropertiesClick);
    connect(Form->btnAdd, &QPushButton::clicked, this, &TfrmMailProgramManager::btnAddClick);
    connect(Form->btnProperties, &QPushButton::clicked, this, &TfrmMailProgramManager::btnPropertiesClick);
    connect(Form->btnDelete, &QPushButton::clicked, this, &TfrmMailProgramManager::btnDeleteClick);
    connect(Form->btnSetDefault, &QPushButton::clicked, this, &TfrmMailProgramManager::btnSetDefaultClick);
    connect(Form->btnSearch, &QPushButton::clicked, this, &TfrmMailProgramManager::btnSearchClick);
    connect(Form->btnClose, &QPushButton::clicked, this, &QDialog::accept);
    connect(Form->btnHelp, &QPushButton::clicked, this, [] { ShowHelpTopic(1017); });
    Fill();
}

TfrmMailProgramManager::~TfrmMailProgramManager() = default;

void TfrmMailProgramManager::Fill()
{
    // The busy cursor lasts for the whole rebuild, which reads the file for the entries, again for
    // each row, and once for the default.
    TBusyCursor busy;
    Form->lvwMailProgram->clear();
    for (const TProgramRecord& entry : ProgramEntries(kMailProgramKind))
        AddRow(entry.Id);
    // Marks are set after all rows exist; a default id that matches no row leaves every row
    // unmarked.
    ShowDefaultMark(TProgramsFile().GetDefaultMailProgramId());
    // Rows are sorted before the first row is picked, so the selection lands on the first name in
    // order.
    Form->lvwMailProgram->sortItems(kNameColumn, Qt::AscendingOrder);
    if (Form->lvwMailProgram->topLevelItemCount() > 0)
        SelectRow(Form->lvwMailProgram->topLevelItem(0));
    // Runs even when the list is empty, so the row buttons start disabled.
    UpdateButtons();
}

QTreeWidgetItem* TfrmMailProgramManager::AddRow(std::int32_t id)
{
    // The item joins the list at once but unsorted; callers sort later through SelectRow.
    auto* item = new TNameSortedItem(Form->lvwMailProgram, kNameColumn);
    item->setData(kNameColumn, Qt::UserRole, id);
    ShowRow(item, id);
    return item;
}

void TfrmMailProgramManager::ShowRow(QTreeWidgetItem* item, std::int32_t id)
{
    TProgramRecord entry;
    // An id not found in the file leaves the row's text as it was, which is empty for a new row.
    if (!TProgramsFile().FindById(entry, id))
        return;
    item->setText(kNameColumn, ToQString(entry.Name));
    item->setText(kTargetColumn, PathToQString(entry.Target));
}

void TfrmMailProgramManager::ShowDefaultMark(std::int32_t defaultId)
{
    for (int i = 0; i < Form->lvwMailProgram->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = Form->lvwMailProgram->topLevelItem(i);
        // Every row is visited, so the previous default loses its icon when another row is chosen.
        item->setIcon(kDefaultColumn, IdOf(item) == defaultId ? Picture("mail-program") : QIcon());
    }
}

void TfrmMailProgramManager::SelectRow(QTreeWidgetItem* item)
{
    // Sorting first puts a new or renamed row at its place by name before it is made current and
    // scrolled into view.
    Form->lvwMailProgram->sortItems(kNameColumn, Qt::AscendingOrder);
    Form->lvwMailProgram->setCurrentItem(item);
    Form->lvwMailProgram->scrollToItem(item);
}

void TfrmMailProgramManager::UpdateButtons()
{
    // Properties, Delete and Set default all need a selected row; Add, Search and Close do not.
    const bool selected = !Form->lvwMailProgram->selectedItems().isEmpty();
    Form->btnProperties->setEnabled(selected);
    Form->btnDelete->setEnabled(selected);
    Form->btnSetDefault->setEnabled(selected);
}

void TfrmMailProgramManager::btnAddClick()
{
    TfrmAddEditMailProgram dialog(this, -1);
    // Only an accepted dialog adds a row, using the id the dialog reports.
    if (dialog.exec() == QDialog::Accepted) {
        Modified = true;
        SelectRow(AddRow(dialog.ProgramId()));
    }
    // Runs after either outcome so the buttons match the selection.
    UpdateButtons();
}

void TfrmMailProgramManager::btnPropertiesClick()
{
    QTreeWidgetItem* item = Form->lvwMailProgram->currentItem();
    if (!item)
        return;
    TfrmAddEditMailProgram dialog(this, IdOf(item));
    if (dialog.exec() == QDialog::Accepted) {
        Modified = true;
        // The row is reloaded from the file, because the dialog wrote the change there.
        ShowRow(item, IdOf(item));
        SelectRow(item);
    }
}

void TfrmMailProgramManager::btnDeleteClick()
{
    QTreeWidgetItem* item = Form->lvwMailProgram->currentItem();
    // The row goes only after the user confirms and the file deletion succeeds, so a failed delete
    // leaves the list and the file matching.
    if (!item || !AskDeleteForGood(this, MessageText(1123)))
        return;
    if (!TProgramsFile().DeleteProgram(IdOf(item)))
        return;
    DeleteRowAndSelectNext(Form->lvwMailProgram, item);
    Modified = true;
    UpdateButtons();
}

void TfrmMailProgramManager::btnSetDefaultClick()
{
    QTreeWidgetItem* item = Form->lvwMailProgram->currentItem();
    if (!item)
        return;
    // Writes the new default to the file and moves the icon; Modified is left unchanged.
    TProgramsFile().SetDefaultMailProgramId(IdOf(item));
    ShowDefaultMark(IdOf(item));
}

void TfrmMailProgramManager::btnSearchClick()
{
    TBusyCursor busy;
    bool defaultChanged = false;
    // Search returns how many programs it added and sets defaultChanged. Only additions count as
    // Modified, but either result refills the list.
    const int added = TMailProgramSearch().Search(true, true, defaultChanged);
    if (added > 0)
        Modified = true;
    if (added > 0 || defaultChanged)
        Fill();
}
