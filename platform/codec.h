#pragma once
#include <string>
#include <string_view>

// Conversions between the code page (GB18030) and other character sets; the only
// place where text changes its encoding. Bytes that do not convert are replaced by '?'
// so that hostile input never stops a conversion.

// Code page text to UTF-8 (for the screen and the terminal).
std::string CodePageToUtf8(std::string_view text);

// UTF-8 to the code page (GB18030 covers all of Unicode).
std::string Utf8ToCodePage(std::string_view text);

// Text in the named character set to the code page. An unknown or empty charset
// leaves the bytes as they are.
std::string CharsetToCodePage(std::string_view text, const std::string& charset);

// Loads the modules of the charsets mail uses most and keeps them for the life of the
// process. Without it every conversion the MIME library opens and closes for a message
// loads its module from disk again.
void KeepCharsetModulesLoaded();

// The name under which the code page is declared in mail ("GB18030").
const char* CodePageCharset();
