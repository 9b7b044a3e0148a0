#include "filters_module/module_strings.h"

namespace {

struct TModuleString {
    int Number;
    const char* Text;
};

// GB18030 bytes; the module carries no converter.
constexpr TModuleString kStrings[] = {
    // 包含 'Sobig.F' 病毒
    {kSobigFReason, "\xb0\xfc\xba\xac 'Sobig.F' \xb2\xa1\xb6\xbe"},
    // 包含 'Win32.Netsky' 病毒
    {kNetskyReason, "\xb0\xfc\xba\xac 'Win32.Netsky' \xb2\xa1\xb6\xbe"},
};

} // namespace

const char* ModuleText(int number)
{
    for (const TModuleString& s : kStrings)
        if (s.Number == number)
            return s.Text;
    return "";
}
