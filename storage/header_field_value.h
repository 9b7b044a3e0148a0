#pragma once
#include <string>
#include <string_view>

// What THeaderList::Value(name) gives after Parse(headerText), without keeping the other
// fields: for a reader that wants one or two fields of many headers.
std::string HeaderFieldValue(std::string_view headerText, std::string_view name);
