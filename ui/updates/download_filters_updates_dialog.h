#pragma once
#include "updates/filters_update_run.h"

#include <QDialog>

#include <memory>

namespace Ui {
class frmDownloadFiltersUpdates;
}

// Downloads the rule updates the user does not have yet (and a new rule module), shows
// each step, and merges them. Cancel asks and stops before the next file.
class TfrmDownloadFiltersUpdates : public QDialog, private TFiltersUpdateObserver {
    Q_OBJECT
public:
    TfrmDownloadFiltersUpdates(bool newModule, std::uint32_t firstUpdate, std::uint32_t lastUpdate,
                               bool filtersAvailable, QWidget* parent = nullptr);
    ~TfrmDownloadFiltersUpdates() override;

    bool Running() const { return InRun; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void btnStartClick();
    void btnCancelClick();

    void StatusLine(const std::string& text) override;
    void TransferStarted(const std::string& text) override;
    void TransferProgress(std::int64_t received, std::int64_t total) override;
    bool ContinueWithNextFile(std::int64_t filesDone) override;

    std::unique_ptr<Ui::frmDownloadFiltersUpdates> Form;
    TFiltersUpdateRun Run;
    bool InRun = false;
    bool Finished = false;
    bool CancelRequested = false;
};
