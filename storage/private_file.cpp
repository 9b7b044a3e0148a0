/*
 * Replaces the file's permissions with owner read and write, and ignores any error through ec.
 */
#include "storage/private_file.h"

#include <filesystem>

namespace fs = std::filesystem;

void MakePrivateFile(const std::string& fileName)
{
    std::error_code ec;
    fs::permissions(fileName, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace, ec);
}
