#pragma once
#include "app/log.h"

#include <string>

// What an unexpected error tells about where it came from.
struct TExceptionSender {
    const void* Address = nullptr; // null when there is no sender
    std::string ClassName;
    std::string Name;              // component name; empty when the sender is no control
};

// The troubleshooting log in the home, written by the handler of uncaught errors.
class TTroubleShootingLog : public TLog {
public:
    TTroubleShootingLog();

    // One entry: time line, HasAccountInChecking, Sender lines, the description
    // (limited to 1023 characters).
    void WriteException(const TExceptionSender& sender, const std::string& description, bool checking);
};

// Writes the entry when the setting TroubleShootingLogToFile allows it; the file is
// open only while the entry is written.
void LogUnexpectedError(const TExceptionSender& sender, const std::string& description, bool checking);
// One dated line about a data file the program could not use and went on without.
void LogTroubleLine(const std::string& text);
