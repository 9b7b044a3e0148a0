/*
 * Holds process-wide state for opening files: the retry limit, the fatal-error handler guarded by
 * a mutex, and the main thread's id. OpenWithRetry uses all three, retrying passing failures and
 * sorting out lasting ones through LastingOpenFailure.
 */
#include "app/open_with_retry.h"

#include "app/cannot_open_file.h"
#include "app/string_table.h"
#include "platform/codec.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace {

std::atomic<int> gRetryLimitMs{120000};
std::mutex gHandlerMutex;
std::function<void(const std::string&)> gFatalHandler;
// Set during static initialisation, so it names the thread that loaded the program until
// MarkMainThread resets it.
std::thread::id gMainThread = std::this_thread::get_id();

} // namespace

std::string LastingOpenFailure(const std::string& name, int error)
{
    switch (error) {
    case ENOENT: {
        // For a missing file, the cause counts as lasting only when its folder is missing or not
        // writable. A name such as "log.txt" has no parent, so the working folder "." is tested.
        const std::string parent = std::filesystem::path(name).parent_path().string();
        const std::string folder = parent.empty() ? std::string(".") : parent;
        std::error_code ec;
        if (!std::filesystem::is_directory(folder, ec))
            return LoadNamedText("OpenFailedNoFolder");
        if (access(folder.c_str(), W_OK) != 0)
            return LoadNamedText("OpenFailedFolderNotWritable");
        // The folder exists and is writable, so the file may still appear, and opening is retried.
        return std::string();
    }
    case EACCES:
    case EPERM: return LoadNamedText("OpenFailedNoAccess");
    case EROFS: return LoadNamedText("OpenFailedReadOnly");
    case ENOTDIR: return LoadNamedText("OpenFailedNotAFolder");
    case EISDIR: return LoadNamedText("OpenFailedIsAFolder");
    case ENOSPC:
    case EDQUOT: return LoadNamedText("OpenFailedNoSpace");
    case ENAMETOOLONG: return LoadNamedText("OpenFailedNameTooLong");
    case ELOOP: return LoadNamedText("OpenFailedLinkLoop");
    // Every other error, such as running out of file descriptors, is treated as passing and
    // retried.
    default: return std::string();
    }
}

int OpenRetryLimitMs()
{
    return gRetryLimitMs.load();
}

void SetOpenRetryLimitMs(int limit)
{
    gRetryLimitMs.store(limit);
}

void SetFatalErrorHandler(std::function<void(const std::string&)> handler)
{
    std::lock_guard<std::mutex> guard(gHandlerMutex);
    gFatalHandler = std::move(handler);
}

void FatalErrorAndClose(const std::string& text)
{
    std::function<void(const std::string&)> handler;
    {
        std::lock_guard<std::mutex> guard(gHandlerMutex);
        // The handler is copied under the lock and called outside it, so a handler that calls
        // SetFatalErrorHandler cannot deadlock.
        handler = gFatalHandler;
    }
    if (handler)
        handler(text);
    else
        std::cerr << CodePageToUtf8(text) << std::endl;
}

void MarkMainThread()
{
    gMainThread = std::this_thread::get_id();
}

bool IsMainThread()
{
    return std::this_thread::get_id() == gMainThread;
}

void OpenWithRetry(TFileStream& stream, const std::string& name, TFileStream::TMode mode)
{
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    const auto limit = std::chrono::milliseconds(OpenRetryLimitMs());
    while (!stream.Open(name, mode)) {
        if (std::string reason = LastingOpenFailure(name, stream.OpenError()); !reason.empty())
            throw ECannotOpenFile(name, reason);
        // The limit is checked only after the lasting-failure test, so a lasting cause throws at
        // once even when the limit is 0.
        if (Clock::now() - start >= limit) {
            if (IsMainThread())
                FatalErrorAndClose(LoadMessageText(1317));
            throw ECannotOpenFile(name);
        }
        stream.Close();
        // With the default limit of 120000 ms, this allows about 12000 attempts.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        stream.ClearState();
    }
}
