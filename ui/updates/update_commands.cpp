/*
 * Carries out the software and filters update commands for the owner window. Each command has its
 * own flag that blocks reentry. When a command comes from the menu (checked is null), it may dial
 * a connection for its duration. It either reuses the check results passed in or checks now. The
 * software command then downloads the update information and shows the new-version dialog. The
 * filters command runs the download dialog once the caller's mayUpdate agrees. "Nothing to do"
 * messages appear only for a menu request.
 */
#include "ui/updates/update_commands.h"

#include "app/app_info.h"
#include "app/string_table.h"
#include "checking/ras_manager.h"
#include "storage/default_account_properties_file.h"
#include "storage/default_account_properties_record.h"
#include "ui/common/busy_cursor.h"
#include "ui/common/qt_text.h"
#include "ui/updates/download_filters_updates_dialog.h"
#include "ui/updates/new_version_dialog.h"

#include <QMessageBox>

namespace {

// Resets the guard flag however the command ends.
class TGuard {
public:
    // The flag is set for the guard's lifetime and cleared in its destructor, on every return
    // path.
    explicit TGuard(bool& flag) : Flag(flag) { Flag = true; }
    ~TGuard() { Flag = false; }
    TGuard(const TGuard&) = delete;
    TGuard& operator=(const TGuard&) = delete;

private:
    bool& Flag;
};

// Dials by the default account properties when they ask for it and no connection is
// up; hangs up at the end when it dialled and they say so.
class TDialForUpdate {
public:
    explicit TDialForUpdate(bool dial)
    {
        TRASManager& ras = TRASManager::Instance();
        // It does not dial when not asked, when dialling is unavailable, or when a connection is
        // already up; HangUp then stays false.
        if (!dial || !ras.IsAvailable() || ras.IsConnected())
            return;
        TDefaultAccountPropertiesFile file;
        TDefaultAccountPropertiesRecord defaults;
        file.ReadRecord(defaults);
        // It dials only after a good read of valid defaults. HangUp is handed to DialForSettings,
        // and the destructor hangs up only if HangUp is true afterwards.
        if (file.Stream.Good() && defaults.IsValid()) {
            TBusyCursor busy;
            ras.DialForSettings(defaults.General, true, HangUp);
        }
    }
    ~TDialForUpdate()
    {
        if (HangUp)
            TRASManager::Instance().HangUp();
    }
    TDialForUpdate(const TDialForUpdate&) = delete;
    TDialForUpdate& operator=(const TDialForUpdate&) = delete;

private:
    bool HangUp = false;
};

bool Check(TUpdateCheckResults& results)
{
    TBusyCursor busy;
    return CheckForUpdates(results);
}

} // namespace

void TUpdateCommands::SoftwareUpdate(const TUpdateCheckResults* checked)
{
    // A second call while the first is still running, such as during its dialog, returns at once.
    if (InSoftware)
        return;
    TGuard guard(InSoftware);
    const bool fromMenu = checked == nullptr;
    // Only a menu command dials. The dialler lives until the function returns, so any hang-up
    // comes after the dialog has closed.
    const TDialForUpdate dial(fromMenu);
    TUpdateCheckResults results;
    if (checked)
        results = *checked;
    else if (!Check(results)) {
        QMessageBox::warning(&Owner, AppTitle(), NamedText("UpdateSoftCheckFailed"));
        return;
    }
    // With no newer program, only a menu request says so. A failed download of the information
    // below is silent too unless the request came from the menu, but a failed check always warns.
    if (!results.NewSoftware) {
        if (fromMenu)
            QMessageBox::information(&Owner, AppTitle(),
                                     ToQString(FormatText(LoadNamedText("UpdateSoftIsLatest"), {AppInfo().ProductName})));
        return;
    }
    TSoftUpdatesInfoFile info;
    bool downloaded;
    {
        TBusyCursor busy;
        downloaded = DownloadSoftUpdatesInfo(info);
    }
    if (!downloaded) {
        if (fromMenu)
            QMessageBox::warning(&Owner, AppTitle(), NamedText("UpdateSoftCheckFailed"));
        return;
    }
    TfrmHasNewVersionPrompt(info, &Owner).exec();
}

void TUpdateCommands::FilterUpdate(const TUpdateCheckResults* checked, const std::function<bool()>& mayUpdate)
{
    if (InFilters)
        return;
    TGuard guard(InFilters);
    const bool fromMenu = checked == nullptr;
    const TDialForUpdate dial(fromMenu);
    TUpdateCheckResults results;
    if (checked)
        results = *checked;
    else if (!Check(results)) {
        QMessageBox::warning(&Owner, AppTitle(), NamedText("UpdateFiltersCheckFailed"));
        return;
    }
    // A program too old for the filters is reported even when the request did not come from the
    // menu.
    if (results.ProgramTooOld) {
        QMessageBox::information(&Owner, AppTitle(),
                                 ToQString(FormatText(LoadNamedText("UpdateProgramTooOld"), {AppInfo().ProductName})));
        return;
    }
    // Either new filters or a new module starts the download, unless mayUpdate refuses. The run
    // covers updates from NextUpdateNumber to LatestFiltersVersion.
    if (results.FiltersAvailable || results.NewModule) {
        if (!mayUpdate())
            return;
        TfrmDownloadFiltersUpdates(results.NewModule, results.NextUpdateNumber, results.LatestFiltersVersion,
                                   results.FiltersAvailable, &Owner)
            .exec();
        return;
    }
    if (fromMenu)
        QMessageBox::information(&Owner, AppTitle(), NamedText("UpdateNoFilters"));
}
