// The text compressor, plain and HTML: never a longer result than its text.
#include "fuzz_home.h"

#include "storage/text_compressor.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view text = FuzzBytes(data, size);
    FuzzCheck(TTextCompressor::CompressPlain(text).size() <= text.size(), "plain compression never grows");
    FuzzCheck(TTextCompressor::CompressHtml(text).size() <= text.size(), "HTML compression never grows");
    return 0;
}
