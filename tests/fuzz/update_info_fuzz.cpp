// The three info files of the update server, each made of the input.
#include "fuzz_home.h"

#include "updates/update_info_files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzHome();
    const std::string name = "Updates/info.txt";
    WriteHomeFile(name, FuzzBytes(data, size));
    // All three readers below load this one file, each parsing the input as its own format. Their
    // getters' results are dropped: only running them on the input matters.
    const std::string path = FuzzHome() + name;

    TLatestUpdatesInfoFile latest;
    latest.Load(path);
    latest.LatestSoftVersion();
    latest.LatestFiltersVersion();
    latest.CanUpdateFiltersMinSoftVersion();

    TFiltersDllUpdatesInfoFile module;
    module.Load(path);
    module.LatestFiltersDllDate();
    module.CanUpdateFiltersDllMinSoftVersion();

    TSoftUpdatesInfoFile soft;
    soft.Load(path);
    soft.LatestSoftVersion();
    soft.ReleaseDate();
    soft.FileURL();
    soft.NewsURL();
    soft.ReleaseNotes();
    return 0;
}
