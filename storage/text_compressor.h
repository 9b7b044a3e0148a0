#pragma once
#include <string>
#include <string_view>

// The compressed form of a message text that rules are matched against: markup
// removed, every run of blanks and ASCII punctuation reduced to one blank, and a blank
// between two double-byte characters removed when only blanks stood there.
// The result is never longer than the text.
class TTextCompressor {
public:
    // Every content type is compressed.
    static bool CanCompress(std::string_view contentType);
    // CompressHtml for a content type containing "text/html", else CompressPlain.
    static std::string CompressText(std::string_view text, std::string_view contentType);
    static std::string CompressPlain(std::string_view text);
    // Tags dropped (they neither break nor join words); entity references decoded by
    // number only, named ones become one blank.
    static std::string CompressHtml(std::string_view text);
};

// "text/html" in the content type, in any letter case.
bool IsHtmlContentType(std::string_view contentType);
