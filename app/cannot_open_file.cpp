/*
 * Builds the exception's message from the string table: the plain open-failure text with the file
 * name when no reason is given, else a named text that also carries the reason.
 */
#include "app/cannot_open_file.h"

#include "app/string_table.h"

namespace {

std::string MessageText(const std::string& fileName, const std::string& reason)
{
    if (reason.empty())
        return FormatText(LoadMessageText(1371), {fileName});
    return FormatText(LoadNamedText("CannotOpenFileBecause"), {fileName, reason});
}

} // namespace

ECannotOpenFile::ECannotOpenFile(const std::string& fileName, const std::string& reason)
    : std::runtime_error(MessageText(fileName, reason)), Name(fileName), Why(reason)
{
}
