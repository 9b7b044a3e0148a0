/*
 * Opens the log in append mode through OpenWithRetry, so construction can throw ECannotOpenFile.
 * Each line is written with one WriteText and then flushed.
 */
#include "app/log.h"

#include "app/open_with_retry.h"
#include "app/utilities.h"

TLog::TLog(const std::string& fileName)
{
    OpenWithRetry(Stream, fileName, TFileStream::TMode::Append);
}

void TLog::WriteLine(const std::string& text, bool withTime, bool timeOnOwnLine)
{
    std::string line;
    if (withTime) {
        line = DateTimeText(Now());
        if (!text.empty())
            line += timeOnOwnLine ? "\n" : " ";
    }
    line += text;
    line += '\n';
    Stream.WriteText(line);
    Stream.Flush();
}
