#pragma once
#include <string>
#include <string_view>
#include <vector>

// Tells whether a text looks like HTML by the markers of Data/HtmlFormatMail.txt (one
// per line). Each instance reads the file once, when it is made.
class THtmlFormatMail {
public:
    THtmlFormatMail();

    // The lower-cased text contains a marker; never true without the file.
    bool IsHtmlFormatted(std::string_view text) const;

    int Count() const { return static_cast<int>(Markers.size()); }

private:
    std::vector<std::string> Markers; // lower-cased
};
