/*
 * Resolves the folder where the application keeps its data. An explicit folder wins, then the
 * environment variable, then the executable's folder if it has a writable Data folder, then the
 * XDG data folder. Every result is absolute and ends in '/'. CanonicalFolder and PathHash give a
 * stable key for each folder.
 */
#include "platform/home_folder.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::string WithSlash(std::string folder)
{
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder;
}

std::string Absolute(const std::string& path)
{
    std::error_code ec;
    fs::path p = fs::absolute(path, ec);
    // On failure the path comes back unchanged, possibly still relative.
    return ec ? path : p.lexically_normal().string();
}

} // namespace

std::string ResolveHomeFolder(const std::string& explicitHome, const std::string& exePath)
{
    if (!explicitHome.empty())
        return WithSlash(Absolute(explicitHome));
    if (const char* env = std::getenv("QUORVIX_HOME"); env && *env)
        return WithSlash(Absolute(env));
    return DefaultHomeFolder(exePath);
}

std::string DefaultHomeFolder(const std::string& exePath)
{
    if (!exePath.empty()) {
        fs::path exeFolder = fs::path(exePath).parent_path();
        fs::path data = exeFolder / "Data";
        std::error_code ec;
        // A portable install: the executable's folder is the home only when its Data folder exists
        // and is writable.
        if (fs::is_directory(data, ec) && access(data.c_str(), W_OK) == 0)
            return WithSlash(Absolute(exeFolder.string()));
    }
    std::string base;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
        base = xdg;
    else if (const char* home = std::getenv("HOME"); home && *home)
        base = std::string(home) + "/.local/share";
    else
        base = "/tmp";
    return WithSlash(Absolute(base + "/quorvix"));
}

std::string CanonicalFolder(const std::string& folder)
{
    std::error_code ec;
    fs::path p = fs::weakly_canonical(Absolute(folder), ec);
    // weakly_canonical resolves symlinks in the part that exists, so two spellings of one folder
    // compare equal.
    return WithSlash(ec ? Absolute(folder) : p.lexically_normal().string());
}

std::string PathHash(const std::string& text)
{
    std::uint64_t h = 1469598103934665603ull; // FNV-1a
    for (unsigned char c : text) {
        h ^= c;
        h *= 1099511628211ull;
    }
    char hex[17];
    // Always 16 lowercase hex digits, zero-padded.
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
    return hex;
}

std::string CurrentExecutablePath()
{
    std::error_code ec;
    fs::path p = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : p.string();
}
