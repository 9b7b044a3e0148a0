// Thunderbird's prefs.js made of the input, in a profile that profiles.ini lists: its
// accounts are collected and added to a fresh accounts file.
#include "fuzz_home.h"

#include "import/import_accounts_from_thunderbird.h"

#include <filesystem>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    ClearFuzzHome();
    std::filesystem::create_directories(FuzzHome() + "thunderbird/profile");
    WriteHomeFile("thunderbird/profiles.ini", "[Profile0]\nName=default\nIsRelative=1\nPath=profile\nDefault=1\n");
    WriteHomeFile("thunderbird/profile/prefs.js", FuzzBytes(data, size));
    bool passwordsIncluded = false;
    TImportAccountsFromThunderbird().ImportAll(FuzzHome() + "thunderbird", passwordsIncluded);
    return 0;
}
