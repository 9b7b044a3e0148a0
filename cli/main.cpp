// quorvix-cli: the program without a window.
#include "cli/cli_command.h"

#include "app/app_info.h"
#include "app/cannot_open_file.h"
#include "app/open_with_retry.h"
#include "app/password_store.h"
#include "platform/allocator.h"
#include "platform/codec.h"
#include "platform/home_folder.h"

#include <iostream>

namespace {

// Builds the command list in the order CliCommands iterates it, joined by ", ".
int Usage()
{
    std::string names;
    for (const auto& [name, handler] : CliCommands())
        names += (names.empty() ? "" : ", ") + name;
    return Fail(kExitUsage, "usage: quorvix-cli [--home DIR] COMMAND [ARGS]; commands: " + names);
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> words(argv + 1, argv + argc);
    std::string home;
    // --home is recognised only as the very first word and only when a value follows it. A lone
    // "--home" is treated as the command name and fails the lookup.
    if (words.size() >= 2 && words[0] == "--home") {
        home = words[1];
        words.erase(words.begin(), words.begin() + 2);
    }
    if (words.empty())
        return Usage();
    std::string command = words[0];
    words.erase(words.begin());
    // The command is looked up before any setup, so an unknown name only prints the usage.
    auto it = CliCommands().find(command);
    if (it == CliCommands().end())
        return Usage();

    MarkMainThread();
    ConfigureAllocator();
    // App info needs the home folder resolved first: the --home value, or a folder found from the
    // executable path.
    SetUpAppInfo(CurrentExecutablePath(), ResolveHomeFolder(home, CurrentExecutablePath()));
    SetFatalErrorHandler([](const std::string& text) { std::cerr << CodePageToUtf8(text) << std::endl; });
    SetPasswordNoticeHandler([](const std::string& text) { std::cerr << CodePageToUtf8(text) << std::endl; });

    TCliArgs args(std::move(words));
    // SetUpHome is inside the try, so a file it cannot open is reported the same way as one the
    // command cannot open. Only ECannotOpenFile is caught here.
    try {
        SetUpHome();
        return it->second(args);
    } catch (const ECannotOpenFile& e) {
        return Fail(kExitFailed, e.what());
    }
}
