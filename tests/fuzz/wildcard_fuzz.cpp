// The wildcard compiler and matcher: a pattern and a text (split at the first zero
// byte) compiled and matched in every mode, and raw stored programs as a hostile
// filters file would hold them.
#include "fuzz_home.h"

#include "filtering/wildcard_program.h"

#include <algorithm>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view input = FuzzBytes(data, size);
    std::size_t split = std::min(input.find('\0'), input.size());
    std::string_view pattern = input.substr(0, split);
    std::string_view text = input.substr(std::min(split + 1, input.size()));
    constexpr TWildcardProgram::TMode kModes[] = {TWildcardProgram::TMode::Contains, TWildcardProgram::TMode::Equals,
                                                  TWildcardProgram::TMode::StartsWith,
                                                  TWildcardProgram::TMode::EndsWith};

    TWildcardProgram program;
    std::string literals;
    if (program.Compile(pattern, literals)) {
        FuzzCheck(program.ElementCount() <= TWildcardProgram::kMaxElements, "element count within bounds");
        FuzzCheck(literals.size() <= TWildcardProgram::kMaxLiterals, "literals within bounds");
        for (auto mode : kModes)
            program.Matches(text, literals, mode);
        program.MatchesWord(text, literals);
        // The formatted pattern compiles to the same program. Not with double-byte text:
        // a lone lead byte before an escaping backslash reads as one character with it.
        bool ascii = std::all_of(pattern.begin(), pattern.end(), [](char c) { return c >= 0; });
        TWildcardProgram again;
        std::string againLiterals;
        FuzzCheck(!ascii || (again.Compile(program.Format(literals), againLiterals) && again == program &&
                             againLiterals == literals),
                  "a formatted pattern compiles to the same program");
    }

    TWildcardProgram stored;
    std::size_t count = std::min(text.size(), stored.Bytes().size());
    std::memcpy(stored.Bytes().data(), text.data(), count);
    std::string_view rest = text.substr(count);
    for (auto mode : kModes)
        stored.Matches(rest, pattern, mode);
    stored.MatchesWord(rest, pattern);
    stored.Format(pattern);
    return 0;
}
