#include "app/cannot_open_file.h"

#include "app/string_table.h"

ECannotOpenFile::ECannotOpenFile(const std::string& fileName)
    : std::runtime_error(FormatText(LoadMessageText(1371), {fileName})), Name(fileName)
{
}
