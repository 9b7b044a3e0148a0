#pragma once
#include <atomic>
#include <mutex>
#include <vector>

// Cuts every blocking network call of one worker short. A check thread owns one and
// hands it to each connection it opens; the scheduler calls Abort from its own thread to
// stop the worker without killing it. Aborting is final: every call made afterwards
// returns at once as well.
class TAbortSignal {
public:
    TAbortSignal() = default;
    ~TAbortSignal();
    TAbortSignal(const TAbortSignal&) = delete;
    TAbortSignal& operator=(const TAbortSignal&) = delete;

    // Safe from any thread.
    void Abort();
    bool Aborted() const { return Flag.load(); }

    // For connections: Watch keeps a duplicate of the socket's descriptor so that Abort
    // can shut the socket down, which wakes a thread blocked on it at once. The
    // duplicate keeps the socket itself alive, so the number can never point at another
    // socket. Returns the handle to give to Release (-1 when none could be made).
    int Watch(int socketDescriptor);
    void Release(int handle);

private:
    std::atomic<bool> Flag{false};
    std::mutex Lock;
    std::vector<int> Watched;
};
