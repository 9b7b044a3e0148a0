#include "app/folders.h"

#include "app/global_names.h"

#include <filesystem>
#include <sys/stat.h>

namespace fs = std::filesystem;

void CreateFolders()
{
    std::error_code ec;
    fs::create_directories(HomePath(""), ec);
    for (const char* folder : {kDataFolder, kMailFolder, kAttachmentsFolder, kComplaintsFolder, kSoundsFolder,
                               kUpdatesFolder}) {
        std::string path = HomePath(folder);
        if (mkdir(path.c_str(), folder == kDataFolder ? 0700 : 0755) != 0)
            continue;
    }
}

void InstallWaitingFiltersModule()
{
    std::string waiting = HomePath(std::string(kUpdatesFolder) + kFiltersModuleName);
    std::error_code ec;
    if (!fs::exists(waiting, ec))
        return;
    if (fs::copy_file(waiting, HomePath(kFiltersModuleName), fs::copy_options::overwrite_existing, ec) && !ec)
        fs::remove(waiting, ec);
}
