#include "app/folders.h"

#include "app/global_names.h"
#include "app/settings.h"
#include "app/utilities.h"
#include "platform/shared_library.h"
#include "platform/update_signature.h"

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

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
    // Mail, passwords and the rule module live here: an existing home made under a loose
    // umask is closed to other users (a folder of someone else's is left alone).
    for (const std::string& path : {HomePath(""), HomePath(kDataFolder)}) {
        struct stat info {};
        if (stat(path.c_str(), &info) == 0 && info.st_uid == geteuid() && (info.st_mode & 077) != 0)
            chmod(path.c_str(), 0700);
    }
}

bool InstallWaitingFiltersModule()
{
    std::string waiting = HomePath(std::string(kUpdatesFolder) + kFiltersModuleName);
    std::error_code ec;
    if (!fs::exists(waiting, ec))
        return false;
    // The copy would pass the loader's test whoever planted the file: the test comes first.
    if (!TSharedLibrary::SafeToLoad(waiting))
        return false;
    const std::string signature = waiting + kSignatureSuffix;
    const bool signedUpdate = fs::exists(signature, ec);
    if (signedUpdate && !VerifyUpdateSignature(waiting, signature, TSettings().UpdatePublicKey()))
        return false;
    // Copied beside and renamed over, so that a process that has the old module mapped
    // keeps running on the old file.
    std::string module = HomePath(kFiltersModuleName);
    std::string copy = module + ".new";
    if (!fs::copy_file(waiting, copy, fs::copy_options::overwrite_existing, ec) || ec
        || !ReplaceFileDurably(copy, module)) {
        fs::remove(copy, ec);
        return false;
    }
    if (signedUpdate)
        fs::remove(signature, ec);
    return fs::remove(waiting, ec) && !ec;
}
