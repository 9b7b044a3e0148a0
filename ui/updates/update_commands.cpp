#include "ui/updates/update_commands.h"

#include "app/app_info.h"
#include "app/string_table.h"
#include "ui/common/busy_cursor.h"
#include "ui/common/qt_text.h"
#include "ui/updates/download_filters_updates_dialog.h"
#include "ui/updates/new_version_dialog.h"

#include <QMessageBox>

namespace {

// Resets the guard flag however the command ends.
class TGuard {
public:
    explicit TGuard(bool& flag) : Flag(flag) { Flag = true; }
    ~TGuard() { Flag = false; }
    TGuard(const TGuard&) = delete;
    TGuard& operator=(const TGuard&) = delete;

private:
    bool& Flag;
};

bool Check(TUpdateCheckResults& results)
{
    TBusyCursor busy;
    return CheckForUpdates(results);
}

} // namespace

void TUpdateCommands::SoftwareUpdate(const TUpdateCheckResults* checked)
{
    if (InSoftware)
        return;
    TGuard guard(InSoftware);
    const bool fromMenu = checked == nullptr;
    TUpdateCheckResults results;
    if (checked)
        results = *checked;
    else if (!Check(results)) {
        QMessageBox::warning(&Owner, AppTitle(), NamedText("UpdateSoftCheckFailed"));
        return;
    }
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

void TUpdateCommands::FilterUpdate(const TUpdateCheckResults* checked)
{
    if (InFilters)
        return;
    TGuard guard(InFilters);
    const bool fromMenu = checked == nullptr;
    TUpdateCheckResults results;
    if (checked)
        results = *checked;
    else if (!Check(results)) {
        QMessageBox::warning(&Owner, AppTitle(), NamedText("UpdateFiltersCheckFailed"));
        return;
    }
    if (results.ProgramTooOld) {
        QMessageBox::information(&Owner, AppTitle(),
                                 ToQString(FormatText(LoadNamedText("UpdateProgramTooOld"), {AppInfo().ProductName})));
        return;
    }
    if (results.FiltersAvailable || results.NewModule) {
        TfrmDownloadFiltersUpdates(results.NewModule, results.NextUpdateNumber, results.LatestFiltersVersion,
                                   results.FiltersAvailable, &Owner)
            .exec();
        return;
    }
    if (fromMenu)
        QMessageBox::information(&Owner, AppTitle(), NamedText("UpdateNoFilters"));
}
