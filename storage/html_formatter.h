#pragma once
#include <string>
#include <string_view>

// Readable plain text from an HTML part, for the preview: tags removed, block tags
// turned into line breaks, entities decoded, white space collapsed, the contents of
// title, style and script dropped, pre contents copied unchanged.
class THtmlFormatter {
public:
    // True for a content type containing "text/html".
    static bool CanFormat(std::string_view contentType);
    // HtmlToText for an HTML content type; any other text unchanged.
    static std::string FormatText(std::string_view text, std::string_view contentType);
    static std::string HtmlToText(std::string_view text);
};
