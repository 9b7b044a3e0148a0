// The HTML formatter of the preview.
#include "fuzz_home.h"

#include "storage/html_formatter.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    THtmlFormatter::HtmlToText(FuzzBytes(data, size));
    return 0;
}
