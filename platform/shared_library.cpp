#include "platform/shared_library.h"

#include <dlfcn.h>

TSharedLibrary::TSharedLibrary(const std::string& path)
{
    if (path.empty())
        return;
    // A bare name would make dlopen search the system's library folders.
    std::string file = path.find('/') == std::string::npos ? "./" + path : path;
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
