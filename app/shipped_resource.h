#pragma once
#include <string>
#include <string_view>
#include <vector>

// Files shipped with the program (the resources/ folder), compiled in. Names are
// relative to that folder: "strings.txt", "HtmlFormatMail.txt".
// Empty when there is no such file; Exists tells an empty file from a missing one.
std::string_view ShippedResource(std::string_view name);
bool ShippedResourceExists(std::string_view name);
// The names under a folder prefix such as "Complaints/".
std::vector<std::string> ShippedResourceNames(std::string_view prefix);

// Writes a shipped file to path unless a file is there already; false when there is
// no such file or the write failed. One that cannot be opened raises ECannotOpenFile.
bool InstallShippedResource(std::string_view name, const std::string& path);
