#pragma once
#include <string>

// A shared library loaded at run time by path (dlopen/dlsym). Loading never fails
// loudly: a missing or unloadable file leaves the object unloaded and every symbol null.
// A file that another user could have written (the file or its folder writable by group
// or others, or owned by someone else) is not loaded either.
class TSharedLibrary {
public:
    explicit TSharedLibrary(const std::string& path);
    ~TSharedLibrary();
    TSharedLibrary(const TSharedLibrary&) = delete;
    TSharedLibrary& operator=(const TSharedLibrary&) = delete;

    // The test the constructor applies: the file and its folder (links resolved) owned
    // by us or root and writable by no one else.
    static bool SafeToLoad(const std::string& path);

    bool IsLoaded() const { return Handle != nullptr; }
    // The address of an exported name; null when not loaded or not exported.
    void* Symbol(const char* name) const;

private:
    void* Handle = nullptr;
};
