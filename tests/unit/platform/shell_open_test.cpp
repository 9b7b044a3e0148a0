/*
 * Tests opening things through the desktop. An executable path, or a program name found on PATH,
 * is started directly with no arguments. Anything else, URLs and plain files alike, is handed to
 * xdg-open as one argument that no shell interprets. The started programs run detached, so each
 * script writes under a temporary name and then renames the file. WaitForFile polls for the final
 * name before reading it.
 */
#include "platform/shell_open.h"

#include "support/scoped_env.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <sys/stat.h>
#include <thread>

namespace fs = std::filesystem;

namespace {

void WriteProgram(const std::string& path, const std::string& script)
{
    WriteFileBytes(path, script);
    chmod(path.c_str(), 0755);
}

// The started program runs detached: wait for what it leaves behind.
std::string WaitForFile(const std::string& path)
{
    // Up to 200 polls of 50 ms, about ten seconds, before it reads whatever is there.
    for (int i = 0; i < 200 && !fs::exists(path); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return ReadFileBytes(path);
}

} // namespace

// Programs are started themselves, everything else goes to xdg-open as one argument.
TEST(ShellOpen, ProgramsAreStartedAndTheRestGoesToTheDesktop)
{
    TTempHome temp;
    fs::create_directories(temp("bin"));
    // The script records each argument followed by a bar, so a single argument gives exactly one
    // bar.
    WriteProgram(temp("bin/xdg-open"), "#!/bin/sh\nprintf '%s|' \"$@\" >> \"" + temp("opened.tmp") + "\"\nmv \""
                                           + temp("opened.tmp") + "\" \"" + temp("opened") + "\"\n");
    // The mailer writes its argument count; 0 shows it was started with no arguments.
    WriteProgram(temp("bin/mailer"), "#!/bin/sh\necho \"$#\" > \"" + temp("mailer.tmp") + "\"\nmv \"" + temp("mailer.tmp")
                                         + "\" \"" + temp("mailer-ran") + "\"\n");
    // The space in this path must not split it into a program and an argument.
    WriteProgram(temp("my mail"), "#!/bin/sh\ntouch \"" + temp("my-mail-ran") + "\"\n");
    TScopedEnv path("PATH", temp("bin") + ":/usr/bin:/bin");

    ShellOpen(temp("my mail"));
    EXPECT_EQ(WaitForFile(temp("my-mail-ran")), "");
    ShellOpen("mailer");
    EXPECT_EQ(WaitForFile(temp("mailer-ran")), "0\n");
    // Spaces, a semicolon and $(...) must reach xdg-open unchanged, as one argument.
    ShellOpen("http://example.com/a b;$(touch x)");
    EXPECT_EQ(WaitForFile(temp("opened")), "http://example.com/a b;$(touch x)|");
    // Removed so that the next wait sees only the file of the next call.
    fs::remove(temp("opened"));
    ShellOpen(temp("notes.txt"));
    EXPECT_EQ(WaitForFile(temp("opened")), temp("notes.txt") + "|");
    // An empty target must return without crashing or hanging; nothing is checked after it.
    ShellOpen("");
}

// A path is the file system's bytes: a program in a folder with a Chinese name is started.
TEST(ShellOpen, PathsWithChineseNamesAreTheFileSystems)
{
    TTempHome temp;
    fs::create_directories(temp("bin"));
    fs::create_directories(temp("程序"));
    // This xdg-open does nothing, so the file appears only if the program itself is run.
    WriteProgram(temp("bin/xdg-open"), "#!/bin/sh\nexit 0\n");
    WriteProgram(temp("程序/邮件"), "#!/bin/sh\ntouch \"" + temp("ran.tmp") + "\"\nmv \"" + temp("ran.tmp") + "\" \""
                                      + temp("ran") + "\"\n");
    TScopedEnv path("PATH", temp("bin") + ":/usr/bin:/bin");
    // The path's UTF-8 bytes must reach the file system unconverted for the program to be found.
    ShellOpen(temp("程序/邮件"));
    WaitForFile(temp("ran"));
    EXPECT_TRUE(fs::exists(temp("ran")));
}
