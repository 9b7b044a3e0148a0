/*
 * Writes troubleshooting entries to the log at TroubleShootingLogPath. Both free functions first
 * ask a fresh TSettings whether logging to file is on, then build a TTroubleShootingLog for that
 * one write, so the file is held only while the entry goes in.
 */
#include "app/trouble_shooting_log.h"

#include "app/global_names.h"
#include "app/settings.h"

#include <cstdint>
#include <cstdio>

TTroubleShootingLog::TTroubleShootingLog() : TLog(TroubleShootingLogPath())
{
}

void TTroubleShootingLog::WriteException(const TExceptionSender& sender, const std::string& description,
                                         bool checking)
{
    WriteLine("", true);
    WriteLine(std::string("HasAccountInChecking=") + (checking ? "Yes" : "No"));
    char address[32];
    // The sender's address in hexadecimal, padded to at least eight digits, so a null sender reads
    // 00000000.
    std::snprintf(address, sizeof address, "%08llX",
                  static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(sender.Address)));
    WriteLine(std::string("Sender=") + address);
    // Class and name lines follow only for a real sender, and a sender without a name adds no Name
    // line.
    if (sender.Address) {
        WriteLine("Sender.ClassName=" + sender.ClassName);
        if (!sender.Name.empty())
            WriteLine("Sender.Name=" + sender.Name);
    }
    WriteLine(description.substr(0, 1023));
}

void LogUnexpectedError(const TExceptionSender& sender, const std::string& description, bool checking)
{
    if (!TSettings().TroubleShootingLogToFile())
        return;
    TTroubleShootingLog log;
    log.WriteException(sender, description, checking);
}

void LogTroubleLine(const std::string& text)
{
    if (!TSettings().TroubleShootingLogToFile())
        return;
    TTroubleShootingLog log;
    log.WriteLine(text, true);
}
