#pragma once
#include <cstdint>
#include <string>

class TFiltersFile;

// What a filter-update run shows while it works; the window and the command line
// implement it.
class TFiltersUpdateObserver {
public:
    virtual ~TFiltersUpdateObserver() = default;
    // One line of the status list; an empty line separates the files.
    virtual void StatusLine(const std::string& text) = 0;
    // The status label while a file is transferred ("正下载 %s ...").
    virtual void TransferStarted(const std::string& text) { (void)text; }
    // total is -1 while the size is unknown.
    virtual void TransferProgress(std::int64_t received, std::int64_t total) { (void)received, (void)total; }
    // Asked before each file with the number of files done; false cancels the run.
    virtual bool ContinueWithNextFile(std::int64_t filesDone) { (void)filesDone; return true; }
};

// One run of the filter-update flow: downloads the updates first..last the user does
// not have yet, merges each into the filters file in number order, then fetches and
// installs a new module, and rewrites the filters file in order once at the end when
// a merge changed it. Every file is used only when its signature verifies against the
// setting UpdatePublicKey; downloaded update files stay in Updates/ with their
// signatures and a later run reuses them. Runs on the main thread while no check runs.
class TFiltersUpdateRun {
public:
    enum class TOutcome { Completed, Failed, Cancelled };

    // Without filters available only the module is fetched.
    TFiltersUpdateRun(bool newModule, std::uint32_t firstUpdate, std::uint32_t lastUpdate, bool filtersAvailable);

    // The number of files the run will fetch: the updates, plus one for the module.
    std::int64_t FileCount() const;

    TOutcome Run(TFiltersUpdateObserver& observer);

private:
    bool Fetch(const std::string& address, const std::string& localFile, TFiltersUpdateObserver& observer);
    bool ProcessUpdate(std::uint32_t number, TFiltersFile& filters, bool& changed, TFiltersUpdateObserver& observer);
    bool ProcessModule(TFiltersUpdateObserver& observer);

    bool NewModule;
    std::uint32_t FirstUpdate;
    std::uint32_t LastUpdate;
};
