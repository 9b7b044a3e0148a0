#pragma once
#include "app/file_stream.h"

#include <string>

// An append-only text log; every line is flushed at once.
class TLog {
public:
    explicit TLog(const std::string& fileName);
    virtual ~TLog() = default;

    // With withTime the local date and time come first, then (when text is not empty)
    // a blank or, with timeOnOwnLine, a line feed; then the text and a line feed.
    void WriteLine(const std::string& text, bool withTime = false, bool timeOnOwnLine = false);

protected:
    TFileStream Stream;
};
