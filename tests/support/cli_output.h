#pragma once
#include <string>
#include <vector>

// The output of quorvix-cli: lines of TAB-separated fields.
std::vector<std::vector<std::string>> OutputRows(const std::string& out);
// Whether the output holds this exact line.
bool HasOutputLine(const std::string& out, const std::string& line);
