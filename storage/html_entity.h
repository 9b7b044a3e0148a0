#pragma once
#include <string>
#include <string_view>

// The bytes an HTML entity reference stands for (name without "&" and ";").
// Numeric references ("#65", "#x41") always decode; withNames adds the named
// entities lt, gt, quot, amp, copy, reg, pound and yen (case-sensitive). Anything
// else gives one blank.
std::string DecodeEntity(std::string_view name, bool withNames);
