/*
 * Sets GMime up once per process and decodes header encoded words through it, converting the UTF-8
 * result back to the code page.
 */
#include "app/mime_library.h"

#include "platform/codec.h"

#include <gmime/gmime.h>

void InitMimeLibrary()
{
    // A function-local static runs its initialiser exactly once, even when the first calls come
    // from several threads at the same time.
    static const bool initialised = [] {
        g_mime_init();
        KeepCharsetModulesLoaded();
        return true;
    }();
    (void)initialised;
}

std::string DecodeHeaderWords(const std::string& headerText)
{
    InitMimeLibrary();
    GMimeParserOptions* options = g_mime_parser_options_new();
    const char* fallback[] = {"UTF-8", CodePageCharset(), nullptr};
    g_mime_parser_options_set_fallback_charsets(options, fallback);
    char* decoded = g_mime_utils_header_decode_text(options, headerText.c_str());
    // When GMime returns nothing, the header text is returned unchanged.
    std::string out = decoded ? Utf8ToCodePage(decoded) : headerText;
    g_free(decoded);
    g_mime_parser_options_free(options);
    return out;
}
