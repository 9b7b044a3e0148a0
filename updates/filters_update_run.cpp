/*
 * Carries out one filter-update run. For each update number it reuses or downloads the signed
 * update file and merges it into the filters file, then it downloads, places and installs the
 * filter module. Run passes the files in order to ProcessUpdate and ProcessModule, asks the
 * observer before each one and stops at the first failure or cancel. Both go through Fetch, which
 * downloads a file and its signature and verifies the pair with the configured public key. All
 * merges share one TFiltersFile, and the shared changed flag decides whether it is rewritten in
 * order at the end.
 */
#include "updates/filters_update_run.h"

#include "app/global_names.h"
#include "app/settings.h"
#include "app/string_table.h"
#include "app/utilities.h"
#include "filtering/filters_dll_proxy.h"
#include "filtering/filters_file.h"
#include "updates/download_to_file.h"
#include "updates/filters_updates_file.h"
#include "updates/update_server.h"
#include "platform/update_signature.h"

#include <filesystem>

namespace fs = std::filesystem;

namespace {

std::string Text(const char* name, const std::string& argument)
{
    return FormatText(LoadNamedText(name), {argument});
}

std::string StateText(TConnectionState state)
{
    switch (state) {
    case TConnectionState::Resolving: return LoadNamedText("UpdateResolving");
    case TConnectionState::Connecting: return LoadNamedText("UpdateConnecting");
    case TConnectionState::Connected: return LoadNamedText("UpdateConnected");
    case TConnectionState::Disconnecting: return LoadNamedText("UpdateDisconnecting");
    case TConnectionState::Disconnected: return LoadNamedText("UpdateDisconnected");
    }
    return {};
}

// Returns everything after the last slash. With no slash, rfind gives npos, npos + 1 wraps to 0,
// and the whole address is returned.
std::string LastSegment(const std::string& address)
{
    return address.substr(address.rfind('/') + 1);
}

std::string UpdatesFolderPath(const std::string& name)
{
    return HomePath(std::string(kUpdatesFolder) + name);
}

// Errors are ignored, so a file that does not exist does not count as a failure.
void RemoveWithSignature(const std::string& localFile)
{
    std::error_code ec;
    fs::remove(localFile, ec);
    fs::remove(localFile + kSignatureSuffix, ec);
}

// The public key is read from the settings on every call.
bool HasVerifiedSignature(const std::string& localFile)
{
    return VerifyUpdateSignature(localFile, localFile + kSignatureSuffix, TSettings().UpdatePublicKey());
}

} // namespace

// Without filters the range becomes 1..0, which FileCount counts as empty. With filters, first 107
// and last 110 give four updates.
TFiltersUpdateRun::TFiltersUpdateRun(bool newModule, std::uint32_t firstUpdate, std::uint32_t lastUpdate,
                                     bool filtersAvailable)
    : NewModule(newModule), FirstUpdate(filtersAvailable ? firstUpdate : 1), LastUpdate(filtersAvailable ? lastUpdate : 0)
{
}

std::int64_t TFiltersUpdateRun::FileCount() const
{
    // Computed in 64 bits so that last − first + 1 cannot wrap. First 107, last 110 and a new
    // module give 4 + 1 = 5 files.
    std::int64_t updates = LastUpdate >= FirstUpdate ? std::int64_t(LastUpdate) - FirstUpdate + 1 : 0;
    return updates + (NewModule ? 1 : 0);
}

TFiltersUpdateRun::TOutcome TFiltersUpdateRun::Run(TFiltersUpdateObserver& observer)
{
    TOutcome outcome = TOutcome::Completed;
    bool changed = false;
    TFiltersFile filters;
    // Indexes below updates are update numbers FirstUpdate + index; the index after them, when
    // there is a new module, is the module, so the module always comes last.
    std::int64_t updates = FileCount() - (NewModule ? 1 : 0);
    for (std::int64_t done = 0; done < FileCount(); ++done) {
        if (!observer.ContinueWithNextFile(done)) {
            outcome = TOutcome::Cancelled;
            break;
        }
        if (done > 0)
            observer.StatusLine("");
        bool ok = done < updates ? ProcessUpdate(FirstUpdate + static_cast<std::uint32_t>(done), filters, changed,
                                                 observer)
                                 : ProcessModule(observer);
        if (!ok) {
            outcome = TOutcome::Failed;
            break;
        }
    }
    // The rewrite also runs after a failed or cancelled run, so merges already done are written
    // out in order.
    if (changed)
        filters.OrderedRewrite(true);
    return outcome;
}

bool TFiltersUpdateRun::Fetch(const std::string& address, const std::string& localFile,
                              TFiltersUpdateObserver& observer)
{
    observer.TransferStarted(Text("UpdateDownloading", address));
    TDownloadCallbacks callbacks;
    callbacks.StateChanged = [&](TConnectionState state) { observer.StatusLine(StateText(state)); };
    callbacks.Progress = [&](std::int64_t received, std::int64_t total) { observer.TransferProgress(received, total); };
    // The signature is fetched without callbacks, so the observer sees states and progress only
    // for the main file. The && stops at the first failed step.
    return DownloadToFile(address, localFile, callbacks)
        && DownloadToFile(address + kSignatureSuffix, localFile + kSignatureSuffix) && HasVerifiedSignature(localFile);
}

bool TFiltersUpdateRun::ProcessUpdate(std::uint32_t number, TFiltersFile& filters, bool& changed,
                                      TFiltersUpdateObserver& observer)
{
    std::string address = FilterUpdateAddress(number);
    std::string name = LastSegment(address);
    std::string localFile = UpdatesFolderPath(name);
    observer.StatusLine(Text("UpdateStartDownload", address));

    // A file left by an earlier run is reused only if it is a well-formed update file and its
    // signature still verifies. Otherwise both files are removed and downloaded anew.
    bool reused = TFiltersUpdatesFile::IsUsable(localFile) && HasVerifiedSignature(localFile);
    if (!reused) {
        RemoveWithSignature(localFile);
        // A signed file that is no update file is refused like a bad download.
        if (!Fetch(address, localFile, observer) || !TFiltersUpdatesFile::IsUsable(localFile)) {
            RemoveWithSignature(localFile);
            observer.StatusLine(Text("UpdateDownloadFailed", address));
            return false;
        }
    }
    observer.StatusLine(Text("UpdateDownloaded", address));

    observer.StatusLine(Text("UpdateMerging", name));
    // Only a merge that changed a rule marks the run for the final ordered rewrite.
    if (TFiltersUpdatesFile(localFile).MergeInto(filters))
        changed = true;
    observer.StatusLine(Text("UpdateMerged", name));
    return true;
}

bool TFiltersUpdateRun::ProcessModule(TFiltersUpdateObserver& observer)
{
    std::string address = FiltersModuleAddress();
    observer.StatusLine(Text("UpdateStartDownload", address));

    // The module is fetched under its address's name and becomes the waiting module only
    // once its signature verified, since the waiting module is installed at every start.
    // Its signature stays beside it and is checked again when it is installed.
    std::string waiting = UpdatesFolderPath(kFiltersModuleName);
    // The download is named after the last segment of the module's server path; waiting is the
    // fixed name that InstalledModuleVersion and the install look for.
    std::string download = UpdatesFolderPath(LastSegment(kFiltersModuleDownloadPath));
    std::error_code ec;
    // Leftovers of both names are removed first, so a stale waiting module cannot stay in place if
    // this download fails.
    RemoveWithSignature(waiting);
    RemoveWithSignature(download);
    bool ok = Fetch(address, download, observer);
    if (ok) {
        // The signature is moved first, so the waiting module never appears without it. If the
        // second rename fails, the partly moved pair is removed.
        fs::rename(download + kSignatureSuffix, waiting + kSignatureSuffix, ec);
        if (!ec)
            fs::rename(download, waiting, ec);
        ok = !ec;
        if (!ok)
            RemoveWithSignature(waiting);
    }
    // Clears whatever is left under the download name after a failed fetch or rename.
    RemoveWithSignature(download);
    if (!ok) {
        observer.StatusLine(Text("UpdateDownloadFailed", address));
        return false;
    }
    observer.StatusLine(Text("UpdateDownloaded", address));

    observer.StatusLine(Text("UpdateInstallingModule", kFiltersModuleName));
    // The current instance is released before the install and created again after it, so later
    // calls use whichever module is then in place.
    TFiltersDllProxy::ReleaseInstance();
    // A refused copy leaves the module waiting for the next start.
    TFiltersDllProxy::InstallPendingModule();
    TFiltersDllProxy::Instance();
    observer.StatusLine(Text("UpdateModuleInstalled", kFiltersModuleName));
    return true;
}
