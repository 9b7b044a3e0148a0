#pragma once
#include <string>

// The single-instance guard of one home. The lock name follows the rule of the
// named mutex: the home folder with '\' turned into '/', then "kdmquorvix", cut to
// its last 260 characters. The lock itself is an flock on a file in the runtime
// folder named after a hash of that name, so nothing is written into the home and a
// refused start leaves no trace. The name is built from the home's canonical path, so
// that a symbolic link or another spelling of one home finds the same lock. The lock
// is released when the process ends.
class TInstanceLock {
public:
    TInstanceLock() = default;
    ~TInstanceLock();
    TInstanceLock(const TInstanceLock&) = delete;
    TInstanceLock& operator=(const TInstanceLock&) = delete;

    // False when another process holds the lock of this home.
    bool Acquire(const std::string& homeFolder);
    void Release();
    bool Held() const { return Fd >= 0; }

    static std::string LockName(const std::string& homeFolder);
    // Empty when no private runtime folder can be had (then Acquire fails).
    static std::string LockFilePath(const std::string& homeFolder);

private:
    int Fd = -1;
};
