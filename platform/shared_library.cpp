#include "platform/shared_library.h"

#include <climits>
#include <cstdlib>
#include <dlfcn.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Only we (or the system) can have put this there: owned by us or root, and writable by
// no one else.
bool OwnedAndPrivate(const std::string& path)
{
    struct stat info {};
    if (stat(path.c_str(), &info) != 0)
        return false;
    return (info.st_uid == geteuid() || info.st_uid == 0) && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

} // namespace

// Code another user could have replaced is never run.
bool TSharedLibrary::SafeToLoad(const std::string& file)
{
    char resolved[PATH_MAX];
    if (!realpath(file.c_str(), resolved))
        return false;
    std::string path = resolved;
    const std::string folder = path.substr(0, path.rfind('/') + 1);
    return OwnedAndPrivate(path) && OwnedAndPrivate(folder.empty() ? "/" : folder);
}

TSharedLibrary::TSharedLibrary(const std::string& path)
{
    if (path.empty())
        return;
    // A bare name would make dlopen search the system's library folders.
    std::string file = path.find('/') == std::string::npos ? "./" + path : path;
    if (!SafeToLoad(file))
        return;
    Handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
}

TSharedLibrary::~TSharedLibrary()
{
    if (Handle)
        dlclose(Handle);
}

void* TSharedLibrary::Symbol(const char* name) const
{
    return Handle ? dlsym(Handle, name) : nullptr;
}
