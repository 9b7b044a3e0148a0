/*
 * Keeps one temporary home per fuzzing process. The first FuzzHome call makes it, and a static
 * object's destructor removes it at exit. Helpers empty its Data folder, write files into it, and
 * abort when a property fails.
 */
#include "fuzz_home.h"

#include "app/app_info.h"
#include "app/folders.h"
#include "app/open_with_retry.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {

std::string MakeHome()
{
    std::string pattern = (fs::temp_directory_path() / "quorvix-fuzz-XXXXXX").string();
    // mkdtemp fills in the X's in place, which is why pattern is a writable string; if the folder
    // cannot be made, the target stops.
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    std::string home = pattern + "/";
    SetUpAppInfo(home + "quorvix-fuzz", home);
    MarkMainThread();
    CreateFolders();
    return home;
}

struct TFuzzHome {
    std::string Path = MakeHome();
    ~TFuzzHome()
    {
        std::error_code ec;
        fs::remove_all(Path, ec);
    }
};

} // namespace

const std::string& FuzzHome()
{
    // Made on the first call only; later calls return the same path.
    static TFuzzHome home;
    return home.Path;
}

void ClearFuzzHome()
{
    // Files only: removing and making folders for every input costs more than the input.
    std::error_code ec;
    // Any error, including a missing Data folder, ends the loop quietly and leaves the folders
    // standing.
    for (fs::recursive_directory_iterator it(FuzzHome() + "Data", ec), end; !ec && it != end; it.increment(ec))
        if (!it->is_directory())
            fs::remove(it->path(), ec);
}

void WriteHomeFile(const std::string& relative, std::string_view bytes)
{
    // The folder must already exist, because std::ofstream makes no folders; if the open fails,
    // nothing is written.
    std::ofstream out(FuzzHome() + relative, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void FuzzCheck(bool holds, const char* what)
{
    if (holds)
        return;
    std::fprintf(stderr, "Property failed: %s\n", what);
    std::abort();
}
