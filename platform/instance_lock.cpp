/*
 * Guards one home against a second running instance. Acquire turns the home's canonical lock name
 * into a hashed lock-file path inside a private per-user runtime folder, then takes an exclusive
 * non-blocking flock on that file. The lock is held until Release or the destructor runs.
 */
#include "platform/instance_lock.h"

#include "platform/home_folder.h"

#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::size_t kMaxNameLength = 260;

std::string RuntimeFolder()
{
    // A set, non-empty XDG_RUNTIME_DIR is used as it is; only the /tmp fallback below is checked.
    if (const char* dir = std::getenv("XDG_RUNTIME_DIR"); dir && *dir)
        return dir;
    // A private folder per user, so another user cannot hold or redirect our lock file.
    // One that someone else made first is not used.
    std::string folder = "/tmp/quorvix-" + std::to_string(getuid());
    mkdir(folder.c_str(), 0700);
    struct stat st {};
    // lstat does not follow a symbolic link, so a link planted at this path fails the directory
    // test. mkdir's result is ignored: a folder that already exists passes only when we own it and
    // no group or other bits are set.
    if (lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid()
        || (st.st_mode & 0077) != 0)
        return std::string();
    return folder;
}

} // namespace

std::string TInstanceLock::LockName(const std::string& homeFolder)
{
    std::string name = homeFolder;
    for (char& c : name)
        if (c == '\\')
            c = '/';
    name += "kdmquorvix";
    // Keeps the tail, so the suffix survives: a 300-character name loses its first 40 characters.
    if (name.size() > kMaxNameLength)
        name = name.substr(name.size() - kMaxNameLength);
    return name;
}

std::string TInstanceLock::LockFilePath(const std::string& homeFolder)
{
    std::string folder = RuntimeFolder();
    if (folder.empty())
        return std::string();
    return folder + "/quorvix-" + PathHash(LockName(CanonicalFolder(homeFolder))) + ".lock";
}

TInstanceLock::~TInstanceLock()
{
    Release();
}

bool TInstanceLock::Acquire(const std::string& homeFolder)
{
    Release();
    std::string path = LockFilePath(homeFolder);
    if (path.empty())
        return false;
    // O_NOFOLLOW refuses a symbolic link standing in for the lock file.
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return false;
    // LOCK_NB makes a lock held elsewhere fail at once instead of waiting.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        return false;
    }
    Fd = fd;
    return true;
}

void TInstanceLock::Release()
{
    if (Fd >= 0) {
        flock(Fd, LOCK_UN);
        close(Fd);
        Fd = -1;
    }
}
