// The INI settings: Data/Quorvix.ini made of the input, every key read; then one key
// written and everything read again from the rewritten file.
#include "fuzz_home.h"

#include "app/settings.h"

namespace {

void ReadEveryKey(const TSettings& settings)
{
#define QX_KEY(type, section, name, def) settings.name();
#define QX_READ_ONLY_KEY(type, section, name, def) settings.name();
#define QX_FAMILY(type, section, name, def) \
    for (int n : {0, 1, 2, 9})              \
        settings.name(n);
#include "app/settings_keys.h"
#undef QX_KEY
#undef QX_READ_ONLY_KEY
#undef QX_FAMILY
    settings.SpecifiedTimes();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    ClearFuzzHome();
    WriteHomeFile(std::string("Data/") + kSettingsFileName, FuzzBytes(data, size));
    TSettings settings;
    ReadEveryKey(settings);
    settings.SetIntervalMinutes(15);
    ReadEveryKey(settings);
    FuzzCheck(TSettings().IntervalMinutes() == 15, "a written key reads back");
    return 0;
}
