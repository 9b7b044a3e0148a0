// settings get KEY [N] / settings set KEY [N] VALUE / settings set KEY [N] --stdin
#include "cli/cli_command.h"

#include "app/password_store.h"
#include "app/settings.h"
#include "platform/codec.h"
#include "storage/password_moves.h"

#include <cstdlib>
#include <iostream>

namespace {

// What `settings get` prints for a password key that holds a password.
const char kPasswordSetMark[] = "********";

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
    const char* usage = "usage: settings get KEY [N] | settings set KEY [N] VALUE | settings set KEY [N] --stdin";
    if (!args.Parse({}, {"--stdin"}))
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
        // A password is never printed: only whether one is set.
        if (TSettings::IsPasswordKey(key) && !value.empty())
            value = kPasswordSetMark;
        PrintLine(std::cout, value);
        return kExitOk;
    }
    if (verb == "set") {
        // The value is the last positional argument, or the line on standard input.
        const bool fromInput = args.Has("--stdin");
        const std::size_t withIndex = fromInput ? 3 : 4;
        if (p.size() < withIndex - 1 || p.size() > withIndex || (p.size() == withIndex && !ParseIndex(p[2], n)))
            return Fail(kExitUsage, usage);
        // A password on the command line is readable by every local user.
        if (!fromInput && TSettings::IsPasswordKey(key))
            return Fail(kExitUsage, key + " takes its value from standard input: settings set " + key + " --stdin");
        const std::string value = fromInput ? ReadInputLine() : p.back();
        if (!LockHome())
            return kExitHomeLocked;
        TSettings settings;
        if (!settings.SetByName(key, n, p.size() == withIndex, Utf8ToCodePage(value), error))
            return Fail(kExitUsage, error);
        if (key == "PasswordsInKeyring") {
            DecidePasswordPlace(settings.PasswordsInKeyring());
            MovePasswordsToTheirPlace();
        }
        return kExitOk;
    }
    return Fail(kExitUsage, usage);
}

TCliCommand gSettings("settings", RunSettings);

} // namespace
