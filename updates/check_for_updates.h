#pragma once
#include "updates/update_info_files.h"

#include <QThread>

#include <cstdint>
#include <functional>

// The lowest filter-update number the server can offer is this + 1.
inline constexpr std::uint32_t kLastBuiltInUpdateNumber = 106;

// What the update check found.
struct TUpdateCheckResults {
    bool NewSoftware = false;          // the server's program version is newer than ours
    TProgramVersion LatestSoftVersion;
    bool FiltersAvailable = false;     // LatestFiltersVersion >= NextUpdateNumber
    bool ProgramTooOld = false;        // a minimum program version for filters or module is newer than ours
    std::uint32_t LatestFiltersVersion = 0;
    std::uint32_t NextUpdateNumber = 0; // max(the filters file's update number, 106) + 1
    bool NewModule = false;            // the installed (or waiting) module is older than the server's
    std::uint32_t LatestModuleVersion = 0;
};

// Downloads update/luinfo.txt and update/fduinfo.txt and compares them with what is
// installed. False when either download failed; the values of luinfo.txt stay filled
// when only fduinfo.txt failed.
bool CheckForUpdates(TUpdateCheckResults& results);

// Downloads update/suinfo.txt, the description of the newest program; false on failure.
bool DownloadSoftUpdatesInfo(TSoftUpdatesInfoFile& info);

// The check on a thread of its own, started at program start. The end handler runs on
// the thread that created the object (the main thread); the object then frees itself.
class TCheckForUpdates : public QThread {
    Q_OBJECT
public:
    using TEndHandler = std::function<void(bool success, const TUpdateCheckResults& results)>;
    explicit TCheckForUpdates(TEndHandler endHandler);

protected:
    void run() override;

private:
    TEndHandler EndHandler;
    bool Success = false;
    TUpdateCheckResults Results;
};
