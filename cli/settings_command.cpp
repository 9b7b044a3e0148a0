// settings get KEY [N] / settings set KEY [N] VALUE
#include "cli/cli_command.h"

#include "app/settings.h"
#include "platform/codec.h"

#include <cstdlib>
#include <iostream>

namespace {

bool ParseIndex(const std::string& text, int& n)
{
    long long v = 0;
    if (!ParseNumber(text, 0, 100000, v))
        return false;
    n = static_cast<int>(v);
    return true;
}

int RunSettings(TCliArgs& args)
{
    const char* usage = "usage: settings get KEY [N] | settings set KEY [N] VALUE";
    if (!args.Parse({}, {}))
        return Fail(kExitUsage, args.Error());
    const auto& p = args.Positional();
    if (p.size() < 2)
        return Fail(kExitUsage, usage);
    const std::string& verb = p[0];
    const std::string& key = p[1];
    int n = 0;
    std::string error;
    if (verb == "get") {
        if (p.size() > 3 || (p.size() == 3 && !ParseIndex(p[2], n)))
            return Fail(kExitUsage, usage);
        std::string value;
        if (!TSettings().GetByName(key, n, p.size() == 3, value, error))
            return Fail(kExitUsage, error);
        PrintLine(std::cout, value);
        return kExitOk;
    }
    if (verb == "set") {
        if (p.size() < 3 || p.size() > 4 || (p.size() == 4 && !ParseIndex(p[2], n)))
            return Fail(kExitUsage, usage);
        if (!LockHome())
            return kExitHomeLocked;
        if (!TSettings().SetByName(key, n, p.size() == 4, Utf8ToCodePage(p.back()), error))
            return Fail(kExitUsage, error);
        return kExitOk;
    }
    return Fail(kExitUsage, usage);
}

TCliCommand gSettings("settings", RunSettings);

} // namespace
