/*
 * Keeps duplicate descriptors of watched sockets under one mutex. Abort sets the flag and shuts
 * each one down, and Watch shuts down at once a socket added after Abort. Release closes one
 * duplicate, and the destructor closes the rest.
 */
#include "checking/abort_signal.h"

#include <algorithm>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

TAbortSignal::~TAbortSignal()
{
    for (int handle : Watched)
        close(handle);
}

void TAbortSignal::Abort()
{
    std::lock_guard<std::mutex> guard(Lock);
    Flag = true;
    for (int handle : Watched)
        shutdown(handle, SHUT_RDWR);
}

int TAbortSignal::Watch(int socketDescriptor)
{
    if (socketDescriptor < 0)
        return -1;
    // The duplicate is closed on exec and is the lowest free number.
    int handle = fcntl(socketDescriptor, F_DUPFD_CLOEXEC, 0);
    if (handle < 0)
        return -1;
    std::lock_guard<std::mutex> guard(Lock);
    Watched.push_back(handle);
    if (Flag)
        shutdown(handle, SHUT_RDWR);
    return handle;
}

void TAbortSignal::Release(int handle)
{
    if (handle < 0)
        return;
    std::lock_guard<std::mutex> guard(Lock);
    auto it = std::find(Watched.begin(), Watched.end(), handle);
    if (it != Watched.end()) {
        Watched.erase(it);
        close(handle);
    }
}
