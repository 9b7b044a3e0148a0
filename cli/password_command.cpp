// password set: the start-up password from standard input; an empty line removes it.
#include "cli/cli_command.h"

#include "app/global_names.h"
#include "storage/accounts_file.h"
#include "storage/program_password.h"

namespace {

int RunPassword(TCliArgs& args)
{
    // The positional words must be exactly "set", with nothing after it.
    if (!args.Parse({}, {}) || args.Positional() != std::vector<std::string>{"set"})
        return Fail(kExitUsage, args.Error().empty() ? "usage: password set (the password on standard input)"
                                                     : args.Error());
    const std::string password = ReadInputLine();
    // The limit is one below the header field size. The check runs before the lock, so an overlong
    // password never takes the home.
    const int limit = TAccountsFileHeader::kProgramPasswordSize - 1;
    if (password.size() > static_cast<std::size_t>(limit))
        return Fail(kExitUsage, "the password is longer than " + std::to_string(limit) + " bytes");
    if (!LockHome())
        return kExitHomeLocked;
    // Writing goes through the accounts file, so the error names that file's path.
    if (!TProgramPassword().Set(password))
        return Fail(kExitFailed, "cannot write " + AccountsFilePath());
    return kExitOk;
}

TCliCommand gPassword("password", RunPassword);

} // namespace
