#pragma once
#include "storage/account_record.h"

#include <QDialog>

#include <cstdint>
#include <memory>
#include <vector>

class TImportAccounts;
namespace Ui {
class TfrmImportAccountsWizard;
}

// Imports POP3 accounts that another mail client keeps: the source, the accounts to
// take, then adding them (and, when asked, setting their passwords one by one).
class TfrmImportAccountsWizard : public QDialog {
    Q_OBJECT
public:
    explicit TfrmImportAccountsWizard(QWidget* parent = nullptr);
    ~TfrmImportAccountsWizard() override;

    // The Ids of the accounts added.
    const std::vector<std::int32_t>& AddedAccounts() const { return Added; }

private:
    void ShowPage(int page);
    bool CollectAccounts();
    void btnNextClick();
    void Finish();

    std::unique_ptr<Ui::TfrmImportAccountsWizard> Form;
    std::unique_ptr<TImportAccounts> Importer;
    std::vector<TAccountRecord> Found;
    bool PasswordsIncluded = false;
    std::vector<std::int32_t> Added;
};
