/*
 * Fills and reads the check-box list of accounts that an importer collected, for both account
 * wizards. Each row keeps the index of its record in the collected vector, so reading the checks
 * back maps every row to its record. The same vector must therefore be passed to the fill and to
 * AddCheckedAccounts, and the importer must still be alive when the checked accounts are added.
 */
#include "ui/import/account_import_list.h"

#include "import/import_accounts.h"
#include "ui/accounts/account_properties_dialog.h"
#include "ui/common/busy_cursor.h"
#include "ui/common/qt_text.h"

#include <QTreeWidget>

void SetUpAccountImportList(QTreeWidget* list)
{
    list->setHeaderLabels({QStringLiteral("帐户名称"), QStringLiteral("接收邮件服务器地址"), QStringLiteral("登录帐户名")});
    list->setColumnWidth(0, 160);
    list->setColumnWidth(1, 180);
}

void FillAccountImportList(QTreeWidget* list, const std::vector<TAccountRecord>& accounts)
{
    list->clear();
    for (std::size_t i = 0; i < accounts.size(); ++i) {
        auto* item = new QTreeWidgetItem(list);
        item->setText(0, ToQString(accounts[i].AccountName));
        item->setText(1, ToQString(accounts[i].IncomingHost));
        item->setText(2, ToQString(accounts[i].IncomingUserName));
        item->setCheckState(0, Qt::Checked);
        // The record's index in accounts, which AddCheckedAccounts uses to find the record for
        // this row.
        item->setData(0, Qt::UserRole, int(i));
    }
}

bool AnyAccountChecked(const QTreeWidget* list)
{
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (list->topLevelItem(i)->checkState(0) == Qt::Checked)
            return true;
    return false;
}

std::vector<std::int32_t> AddCheckedAccounts(const QTreeWidget* list, TImportAccounts& importer,
                                             std::vector<TAccountRecord>& accounts)
{
    TBusyCursor busy;
    std::vector<std::int32_t> added;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = list->topLevelItem(i);
        // An account counts as added only when it is checked and AddAccount returns true; its Id
        // is read only after AddAccount has had the record by reference.
        TAccountRecord& account = accounts[item->data(0, Qt::UserRole).toInt()];
        if (item->checkState(0) == Qt::Checked && importer.AddAccount(account))
            added.push_back(account.Id);
    }
    // Flushed once after the loop, even when nothing was added.
    importer.Flush();
    return added;
}

void SetAccountPasswords(QWidget* parent, const std::vector<std::int32_t>& ids)
{
    for (std::int32_t id : ids) {
        // Each dialog runs modally, so passwords are asked one account after another; an empty ids
        // list opens none.
        TfrmAccountProperties properties(parent, true, id);
        properties.exec();
    }
}
