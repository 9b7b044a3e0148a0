#pragma once
#include "storage/account_record.h"

#include <QDialog>

#include <cstdint>
#include <memory>
#include <vector>

class TImportAccounts;
class TMailProgramSearch;
class TfraLearnMailPage;
namespace Ui {
class TfrmFirstUseWizard;
}

// Leads a new user through the first start: the mail programs found on the system,
// the accounts another mail client keeps (or the add-account dialog when there are
// none), friend addresses, learning from Thunderbird's mail, then a summary. Only forward: each press of the forward
// button carries out the page shown and prepares the next one, passing over a page
// with nothing to show. Also run again from the Help menu.
class TfrmFirstUseWizard : public QDialog {
    Q_OBJECT
public:
    // firstRun: shown at the home's first start, when it cannot be cancelled.
    TfrmFirstUseWizard(QWidget* parent, bool firstRun);
    ~TfrmFirstUseWizard() override;

    // What the wizard did, for the window that opened it.
    const std::vector<std::int32_t>& AddedAccounts() const { return Accounts; }
    bool ProgramsChanged() const { return ProgramsAdded > 0 || DefaultChanged || DialogChangedPrograms; }
    // Friends were added; the wizard put the filters file in order on closing, which
    // also wrote the user copy of the rules.
    bool FriendsImported() const { return FriendsAdded > 0; }

    void done(int result) override;

private:
    void btnNextClick();
    // Carries out the page shown.
    void DoPage(int page);
    // Fills a page; false when it has nothing to show.
    bool PreparePage(int page);
    bool PrepareMailPrograms();
    bool PrepareAccounts();
    bool PrepareAddresses();
    void PrepareFinish();
    void AddMailPrograms();
    void AddAccounts();
    void ImportAddresses();
    void AddAccountLoop();
    void ImportOtherAddresses();

    std::unique_ptr<Ui::TfrmFirstUseWizard> Form;
    // Offers to teach the learned filter from Thunderbird's mail, before the summary.
    TfraLearnMailPage* LearnPage;
    std::unique_ptr<TMailProgramSearch> Search;
    bool DefaultOffered = false;
    std::unique_ptr<TImportAccounts> Importer;
    std::vector<TAccountRecord> Found;
    bool PasswordsIncluded = false;
    std::vector<std::int32_t> Accounts;
    int ProgramsAdded = 0;
    bool DefaultChanged = false;
    bool DialogChangedPrograms = false;
    int FriendsAdded = 0;
};
