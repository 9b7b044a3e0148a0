#pragma once
#include "app/file_stream.h"

#include <functional>
#include <string>

// Opens a file, retrying every 10 ms while it cannot be opened, up to the retry limit
// (120000 ms). When it still fails: on the main thread the fatal-error handler runs
// with string 1317 first; then ECannotOpenFile is raised on every thread.
// A failure that waiting cannot cure (a missing or unwritable folder, no access, a
// full disk) is not retried: ECannotOpenFile with its reason is raised at once, on
// every thread, without the fatal-error handler.
void OpenWithRetry(TFileStream& stream, const std::string& name, TFileStream::TMode mode);

// Why opening name, which failed with the system's error number, can never work by
// waiting (string table text); empty when another thread or process may free what
// blocks it (too many open files, a file between the delete and the rename of a
// rebuild).
std::string LastingOpenFailure(const std::string& name, int error);

// The retry limit; tests lower it to reach the failure path quickly.
int OpenRetryLimitMs();
void SetOpenRetryLimitMs(int limit);

// The host's reaction to a fatal error on the main thread: stop the checks, show the
// text, close the main window. Without a handler the text goes to standard error.
void SetFatalErrorHandler(std::function<void(const std::string&)> handler);
void FatalErrorAndClose(const std::string& text);

// The thread that set up the program; FatalErrorAndClose runs only there.
void MarkMainThread();
bool IsMainThread();
