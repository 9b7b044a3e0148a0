#include "app/open_with_retry.h"

#include "app/cannot_open_file.h"
#include "app/string_table.h"
#include "platform/codec.h"

#include <atomic>
#include <chrono>
#include <iostream>
#include <mutex>
#include <thread>

namespace {

std::atomic<int> gRetryLimitMs{120000};
std::mutex gHandlerMutex;
std::function<void(const std::string&)> gFatalHandler;
std::thread::id gMainThread = std::this_thread::get_id();

} // namespace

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
        if (Clock::now() - start >= limit) {
            if (IsMainThread())
                FatalErrorAndClose(LoadMessageText(1317));
            throw ECannotOpenFile(name);
        }
        stream.Close();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        stream.ClearState();
    }
}
