#pragma once
#include <string>
#include <string_view>
#include <vector>

// The header lines of a message, parsed into fields. A line that starts with a blank
// or a tab continues the field before it.
struct THeaderField {
    std::string Name;
    std::string Value; // continuation lines appended after one blank, trimmed
};

class THeaderList {
public:
    // Lines separated by CR LF (or LF alone); lines that are neither a field nor a
    // continuation are ignored.
    void Parse(std::string_view headerText);
    void Clear() { Fields.clear(); }

    // Every occurrence of the name (compared without regard to case) in header order,
    // joined with CR LF; empty when absent.
    std::string Value(std::string_view name) const;

    std::vector<THeaderField> Fields;
};
