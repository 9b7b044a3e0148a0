// update check / update filters.
#include "cli/cli_command.h"

#include "app/app_info.h"
#include "app/string_table.h"
#include "app/utilities.h"
#include "platform/codec.h"
#include "updates/check_for_updates.h"
#include "updates/filters_update_run.h"

#include <QCoreApplication>

#include <iostream>
#include <memory>
#include <unistd.h>

namespace {

const char kUsage[] = "usage: update check | update filters";

// The network library runs its transfers in an event loop, which needs the application
// object.
std::unique_ptr<QCoreApplication> MakeApplication()
{
    // These are static because the application object keeps using argc and argv after
    // construction, for as long as it lives.
    static int argc = 1;
    static char name[] = "quorvix-cli";
    static char* argv[] = {name, nullptr};
    // Only one application object may exist per process. When one exists already, nullptr is
    // returned and the existing one serves the event loop.
    if (QCoreApplication::instance())
        return nullptr;
    return std::make_unique<QCoreApplication>(argc, argv);
}

std::string ProgramVersionText(const TProgramVersion& v)
{
    return VersionText(v.Major, v.Minor, v.Release);
}

std::string NewOrNone(bool isNew)
{
    return isNew ? "new" : "none";
}

// The status list on standard output; the transfer's label and progress on standard
// error, only for a person watching a terminal.
class TConsoleObserver : public TFiltersUpdateObserver {
public:
    // Any progress line still on standard error gets its line break first, so the next progress
    // line starts fresh instead of overwriting the last one shown.
    void StatusLine(const std::string& text) override
    {
        EndProgress();
        PrintLine(std::cout, text);
        std::cout.flush();
    }
    void TransferStarted(const std::string& text) override { Label = text; }
    void TransferProgress(std::int64_t received, std::int64_t total) override
    {
        if (!Terminal)
            return;
        // For example, label "Filters" with received 5000 and total 20000 gives "Filters
        // 5000/20000". A negative total leaves out the "/total" part. The leading '\r' makes each
        // update overwrite the previous one on the same terminal line.
        std::string line = Label + " " + std::to_string(received) + (total >= 0 ? "/" + std::to_string(total) : "");
        std::cerr << '\r' << CodePageToUtf8(line) << std::flush;
        Showing = true;
    }

private:
    void EndProgress()
    {
        if (Showing)
            std::cerr << "\n";
        Showing = false;
    }

    // Progress is drawn only when standard error is a terminal, so redirected error output gets no
    // carriage-return lines.
    bool Terminal = isatty(STDERR_FILENO) != 0;
    // True while a progress line is on screen without its closing line break.
    bool Showing = false;
    std::string Label;
};

// Prints three field lines: the program line, a "Rules" line and a "Filters" line. When new
// software exists, the program line also gets the release date, file URL and news URL. A failed
// check, or a failed download of that update info, exits with kExitFailed before anything is
// printed.
int RunCheck()
{
    TUpdateCheckResults r;
    if (!CheckForUpdates(r))
        return Fail(kExitFailed, LoadNamedText("UpdateSoftCheckFailed"));
    std::vector<std::string> program = {AppInfo().ProductName, ProgramVersionText(r.LatestSoftVersion),
                                        NewOrNone(r.NewSoftware)};
    if (r.NewSoftware) {
        TSoftUpdatesInfoFile info;
        if (!DownloadSoftUpdatesInfo(info))
            return Fail(kExitFailed, LoadNamedText("UpdateSoftCheckFailed"));
        program.insert(program.end(), {DateText(info.ReleaseDate()), info.FileURL(), info.NewsURL()});
    }
    PrintFields(std::cout, program);
    PrintFields(std::cout, {"Rules", std::to_string(r.NextUpdateNumber), std::to_string(r.LatestFiltersVersion),
                            NewOrNone(r.FiltersAvailable)});
    PrintFields(std::cout, {"Filters", std::to_string(r.LatestModuleVersion), NewOrNone(r.NewModule)});
    if (r.ProgramTooOld)
        PrintLine(std::cout, FormatText(LoadNamedText("UpdateProgramTooOld"), {AppInfo().ProductName}));
    return kExitOk;
}

int RunFilters()
{
    TUpdateCheckResults r;
    if (!CheckForUpdates(r))
        return Fail(kExitFailed, LoadNamedText("UpdateFiltersCheckFailed"));
    // A program too old for the current filters stops here, before any update run starts.
    if (r.ProgramTooOld) {
        PrintLine(std::cout, FormatText(LoadNamedText("UpdateProgramTooOld"), {AppInfo().ProductName}));
        return kExitFailed;
    }
    // When neither new rules nor a new module are available, there is nothing to fetch, and that
    // counts as success.
    if (!r.FiltersAvailable && !r.NewModule) {
        PrintLine(std::cout, LoadNamedText("UpdateNoFilters"));
        return kExitOk;
    }
    TFiltersUpdateRun run(r.NewModule, r.NextUpdateNumber, r.LatestFiltersVersion, r.FiltersAvailable);
    TConsoleObserver observer;
    // Any outcome other than Completed counts as failure.
    if (run.Run(observer) != TFiltersUpdateRun::TOutcome::Completed)
        return Fail(kExitFailed, LoadNamedText("UpdateFiltersFailed"));
    PrintLine(std::cout, LoadNamedText("UpdateFiltersDone"));
    return kExitOk;
}

int RunUpdate(TCliArgs& args)
{
    // Exactly one positional word and no options are accepted. A parse error reports its own text;
    // otherwise the usage line is shown.
    if (!args.Parse({}, {}) || args.Positional().size() != 1)
        return Fail(kExitUsage, args.Error().empty() ? kUsage : args.Error());
    const std::string& verb = args.Positional()[0];
    if (verb != "check" && verb != "filters")
        return Fail(kExitUsage, kUsage);
    // The check opens the filters file, which writes to it; the run rewrites it and swaps
    // the module.
    if (!LockHome())
        return kExitHomeLocked;
    // Held until the chosen command returns; it is null when an application object already
    // existed.
    auto application = MakeApplication();
    return verb == "check" ? RunCheck() : RunFilters();
}

TCliCommand gUpdate("update", RunUpdate);

} // namespace
