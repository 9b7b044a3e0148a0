/*
 * Lists every account with an active check box, name and type. Add, edit, delete, import and
 * activation changes each write to the accounts file at once. Each row keeps its account id as
 * user data in the active column, and the last stored active state in a hidden column. Any
 * successful change sets Modified. When the dialog ends, Report compares the file with the ids
 * active at start and fills Added, Removed and Changed. ReleaseAccount is called before an account
 * is deleted.
 */
#include "ui/accounts/account_manager_dialog.h"

#include "storage/accounts_file.h"
#include "ui/accounts/account_properties_dialog.h"
#include "ui/accounts/add_account_dialog.h"
#include "ui/common/busy_cursor.h"
#include "ui/common/help.h"
#include "ui/common/name_sorted_item.h"
#include "ui/common/qt_text.h"
#include "ui/common/window_helpers.h"
#include "ui/import/import_accounts_wizard.h"
#include "ui_account_manager_dialog.h"

#include <QFontDatabase>
#include <QHeaderView>
#include <QMessageBox>

#include <algorithm>

namespace {

// kStoredColumn is hidden and holds "1" or "0", the active state last written to the file.
// RowChanged uses it to tell a real toggle from other item changes.
enum { kActiveColumn, kNameColumn, kTypeColumn, kStoredColumn };

std::int32_t IdOf(const QTreeWidgetItem* item)
{
    return item->data(kActiveColumn, Qt::UserRole).toInt();
}

bool Contains(const std::vector<std::int32_t>& ids, std::int32_t id)
{
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

} // namespace

TfrmAccountManager::TfrmAccountManager(QWidget* parent, std::function<void(std::int32_t)> releaseAccount)
    : QDialog(parent), Form(std::make_unique<Ui::TfrmAccountManager>()), ReleaseAccount(std::move(releaseAccount))
{
    Form->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    QTreeWidget* list = Form->lvwAccount;
    // The last header is blank because that column is hidden.
    list->setHeaderLabels({QStringLiteral("活动"), QStringLiteral("名称"), QStringLiteral("类型"), QString()});
    list->header()->setSectionResizeMode(kActiveColumn, QHeaderView::Fixed);
    list->header()->setStretchLastSection(false);
    list->setColumnWidth(kActiveColumn, 36);
    list->setColumnWidth(kNameColumn, 300);
    list->setColumnWidth(kTypeColumn, 100);
    list->setColumnHidden(kStoredColumn, true);
    // Sorting is on but header clicks are off, so name order is the only order; each row is a
    // TNameSortedItem given kNameColumn.
    list->setSortingEnabled(true);
    list->sortByColumn(kNameColumn, Qt::AscendingOrder);
    list->header()->setSortIndicatorShown(false);
    list->header()->setSectionsClickable(false);

    connect(list, &QTreeWidget::itemChanged, this, &TfrmAccountManager::RowChanged);
    connect(list, &QTreeWidget::itemSelectionChanged, this, &TfrmAccountManager::UpdateButtons);
    connect(list, &QTreeWidget::itemDoubleClicked, this, &TfrmAccountManager::btnPropertiesClick);
    connect(Form->btnAdd, &QPushButton::clicked, this, &TfrmAccountManager::btnAddClick);
    connect(Form->btnProperties, &QPushButton::clicked, this, &TfrmAccountManager::btnPropertiesClick);
    connect(Form->btnDelete, &QPushButton::clicked, this, &TfrmAccountManager::btnDeleteClick);
    connect(Form->btnImport, &QPushButton::clicked, this, &TfrmAccountManager::btnImportClick);
    connect(Form->btnClose, &QPushButton::clicked, this, &QDialog::accept);
    connect(Form->btnHelp, &QPushButton::clicked, this, [] { ShowHelpTopic(1003); });
    Fill();
}

TfrmAccountManager::~TfrmAccountManager() = default;

void TfrmAccountManager::Fill()
{
    TBusyCursor busy;
    // Setting a check state emits itemChanged, so Filling keeps RowChanged quiet while rows are
    // built.
    Filling = true;
    Form->lvwAccount->setFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont));
    for (const TAccountRecord& account : TAccountsFile().ReadAccounts()) {
        auto* item = new TNameSortedItem(Form->lvwAccount, kNameColumn);
        item->setData(kActiveColumn, Qt::UserRole, account.Id);
        ShowRow(item, account.Id);
        // ActiveAtStart is the baseline Report compares against.
        if (account.Active)
            ActiveAtStart.push_back(account.Id);
    }
    Filling = false;
    Form->lvwAccount->sortItems(kNameColumn, Qt::AscendingOrder);
    if (Form->lvwAccount->topLevelItemCount() > 0)
        SelectRow(Form->lvwAccount->topLevelItem(0));
    UpdateButtons();
}

void TfrmAccountManager::ShowRow(QTreeWidgetItem* item, std::int32_t id)
{
    TAccountRecord account;
    // An unknown id leaves the row as it is.
    if (!TAccountsFile().FindById(account, id))
        return;
    // Filling is restored rather than cleared, so a call made from Fill keeps it true.
    const bool filling = Filling;
    Filling = true;
    item->setCheckState(kActiveColumn, account.Active ? Qt::Checked : Qt::Unchecked);
    item->setText(kNameColumn, ToQString(account.AccountName));
    item->setText(kTypeColumn, MessageText(1316));
    // The hidden column matches the check box, so RowChanged sees no toggle.
    item->setText(kStoredColumn, account.Active ? QStringLiteral("1") : QStringLiteral("0"));
    Filling = filling;
}

QTreeWidgetItem* TfrmAccountManager::AddRow(std::int32_t id)
{
    auto* item = new TNameSortedItem(Form->lvwAccount, kNameColumn);
    item->setData(kActiveColumn, Qt::UserRole, id);
    ShowRow(item, id);
    return item;
}

void TfrmAccountManager::SelectRow(QTreeWidgetItem* item)
{
    // Names may have changed or rows been added, so the list is re-sorted before selecting.
    Form->lvwAccount->sortItems(kNameColumn, Qt::AscendingOrder);
    Form->lvwAccount->setCurrentItem(item);
    item->setSelected(true);
    Form->lvwAccount->scrollToItem(item);
}

void TfrmAccountManager::UpdateButtons()
{
    const bool selected = !Form->lvwAccount->selectedItems().isEmpty();
    Form->btnProperties->setEnabled(selected);
    Form->btnDelete->setEnabled(selected);
}

void TfrmAccountManager::RowChanged(QTreeWidgetItem* item, int column)
{
    if (Filling || column != kActiveColumn)
        return;
    const bool checked = item->checkState(kActiveColumn) == Qt::Checked;
    // itemChanged also fires for text changes, so only a check state that differs from the stored
    // one counts. Unchecking a row whose hidden column holds "1" writes inactive to the file, then
    // sets "0".
    if (checked == (item->text(kStoredColumn) == QLatin1String("1")))
        return;
    // If the write fails, the check box stays as clicked while the hidden column keeps the old
    // state.
    if (!TAccountsFile().SetAccountActive(checked, IdOf(item)))
        return;
    Filling = true;
    item->setText(kStoredColumn, checked ? QStringLiteral("1") : QStringLiteral("0"));
    Filling = false;
    Modified = true;
}

void TfrmAccountManager::btnAddClick()
{
    TfrmAddAccount dialog(this);
    // A negative AccountId means no account was added.
    if (dialog.exec() == QDialog::Accepted && dialog.AccountId() >= 0) {
        SelectRow(AddRow(dialog.AccountId()));
        Modified = true;
    }
    UpdateButtons();
}

void TfrmAccountManager::btnPropertiesClick()
{
    QTreeWidgetItem* item = Form->lvwAccount->currentItem();
    if (!item)
        return;
    const std::int32_t id = IdOf(item);
    TfrmAccountProperties dialog(this, false, id);
    if (dialog.exec() == QDialog::Accepted) {
        ShowRow(item, id);
        SelectRow(item);
        // Each edited id is recorded only once in Changed.
        if (!Contains(Changed, id))
            Changed.push_back(id);
        Modified = true;
    }
    UpdateButtons();
}

void TfrmAccountManager::btnDeleteClick()
{
    QTreeWidgetItem* item = Form->lvwAccount->currentItem();
    if (!item)
        return;
    if (!AskDeleteForGood(this, MessageText(1107)))
        return;
    const std::int32_t id = IdOf(item);
    // The callback runs before the file deletion, even when that deletion then fails.
    if (ReleaseAccount)
        ReleaseAccount(id);
    TBusyCursor busy;
    if (!TAccountsFile().DeleteAccount(id))
        return;
    QTreeWidget* list = Form->lvwAccount;
    // The index is taken before the item is deleted, so selection moves to the row that took its
    // place, or to the new last row. Deleting index 4 of 5 rows leaves 4 rows and selects min(4,
    // 3) = 3.
    const int index = list->indexOfTopLevelItem(item);
    delete item;
    if (list->topLevelItemCount() > 0)
        SelectRow(list->topLevelItem(std::min(index, list->topLevelItemCount() - 1)));
    Modified = true;
    UpdateButtons();
}

void TfrmAccountManager::btnImportClick()
{
    TfrmImportAccountsWizard wizard(this);
    // The wizard's result is ignored. Any accounts it added are listed, and the last one is
    // selected.
    wizard.exec();
    QTreeWidgetItem* last = nullptr;
    for (std::int32_t id : wizard.AddedAccounts())
        last = AddRow(id);
    if (last) {
        SelectRow(last);
        Modified = true;
    }
    UpdateButtons();
}

// done runs however the dialog ends, so the report is built on every close when something changed.
void TfrmAccountManager::done(int result)
{
    if (Modified)
        Report();
    QDialog::done(result);
}

void TfrmAccountManager::Report()
{
    // Ids active at start and still active are struck from this copy. The ones left were
    // deactivated or deleted, and they become Removed. Ids active now but not at start go to
    // Added. Inactive accounts are dropped from Changed.
    std::vector<std::int32_t> started = ActiveAtStart;
    TAccountsFile accounts;
    for (const TAccountRecord& account : accounts.ReadAccounts()) {
        if (account.Active) {
            if (Contains(started, account.Id))
                started.erase(std::find(started.begin(), started.end(), account.Id));
            else
                Added.push_back(account.Id);
        } else {
            Changed.erase(std::remove(Changed.begin(), Changed.end(), account.Id), Changed.end());
        }
    }
    Removed = started;
    // Changed keeps only ids that are in neither Added nor Removed and still exist. For example,
    // if 1 and 2 were active at start and now 1 and 3 are, with 1 edited, the result is Added {3},
    // Removed {2} and Changed {1}.
    std::vector<std::int32_t> changed;
    for (std::int32_t id : Changed)
        if (!Contains(Added, id) && !Contains(Removed, id) && accounts.AccountExists(id))
            changed.push_back(id);
    Changed = changed;
}
