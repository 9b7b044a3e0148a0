#pragma once
#include "storage/account_record.h"

#include <cstdint>
#include <vector>

class QTreeWidget;
class QWidget;
class TImportAccounts;

// The list of accounts an importer collected, shared by the import wizards: three
// columns with a check box per account, all checked at first.
void SetUpAccountImportList(QTreeWidget* list);
void FillAccountImportList(QTreeWidget* list, const std::vector<TAccountRecord>& accounts);
bool AnyAccountChecked(const QTreeWidget* list);
// Adds the checked accounts (each under a unique name) and flushes the accounts file;
// the Ids of the accounts added.
std::vector<std::int32_t> AddCheckedAccounts(const QTreeWidget* list, TImportAccounts& importer,
                                             std::vector<TAccountRecord>& accounts);
// Opens the properties dialog of each account in turn, on its password.
void SetAccountPasswords(QWidget* parent, const std::vector<std::int32_t>& ids);
