/*
 * Tests desktop-file autostart entries, with XDG_CONFIG_HOME (and in two tests XDG_DATA_HOME)
 * pointed into a temporary folder so entries land in its autostart subfolder. SetAutostart writes
 * or deletes the entry for one program and home, and AutostartEnabled reports whether that home
 * has one. The default home gets an entry named after the program whose Exec runs it with no
 * arguments, and any other home gets a differently named entry whose Exec adds --home. The last
 * test drives the same setting through the command line's StartWithSystem setting.
 */
#include "platform/autostart.h"

#include "support/scoped_env.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The autostart entries in the configuration folder.
std::vector<std::string> Entries(const std::string& autostartFolder)
{
    // Returns an empty list when the folder does not exist, because the error_code overload
    // reports the failure instead of throwing.
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(autostartFolder, ec))
        names.push_back(e.path().filename().string());
    return names;
}

} // namespace

TEST(Autostart, EntryIsWrittenAndRemoved)
{
    TTempHome config;
    TScopedEnv env("XDG_CONFIG_HOME", config("xdg"));
    TScopedEnv data("XDG_DATA_HOME", config("data"));
    // The space in the path checks that the Exec line quotes it.
    const std::string exe = "/opt/my apps/quorvix";
    const std::string home = config("data/quorvix/"); // the default home of exe
    const std::string entry = config("xdg/autostart/Quorvix.desktop");

    EXPECT_FALSE(AutostartEnabled("Quorvix", exe, home));
    SetAutostart("Quorvix", exe, home, true);
    ASSERT_TRUE(fs::exists(entry));
    EXPECT_TRUE(AutostartEnabled("Quorvix", exe, home));
    EXPECT_FALSE(AutostartEnabled("Other", exe, home));
    const std::string content = ReadFileBytes(entry);
    // An rfind at position 0 checks that the file starts with the group header.
    EXPECT_EQ(content.rfind("[Desktop Entry]\n", 0), 0u) << content;
    EXPECT_NE(content.find("\nType=Application\n"), std::string::npos) << content;
    EXPECT_NE(content.find("\nName=Quorvix\n"), std::string::npos) << content;
    EXPECT_NE(content.find("\nExec=\"/opt/my apps/quorvix\"\n"), std::string::npos) << content;

    SetAutostart("Quorvix", exe, home, true); // twice is harmless
    EXPECT_TRUE(AutostartEnabled("Quorvix", exe, home));
    SetAutostart("Quorvix", exe, home, false);
    EXPECT_FALSE(fs::exists(entry));
    EXPECT_FALSE(AutostartEnabled("Quorvix", exe, home));
    SetAutostart("Quorvix", exe, home, false); // removing a missing entry is no error
}

// Each home has its own entry, which starts that home; no home reads another's.
TEST(Autostart, EachHomeStartsItself)
{
    TTempHome config;
    TScopedEnv env("XDG_CONFIG_HOME", config("xdg"));
    TScopedEnv data("XDG_DATA_HOME", config("data"));
    const std::string exe = "/opt/q/quorvix";
    const std::string standard = config("data/quorvix/");
    const std::string work = config("work home/");
    const std::string other = config("other/");
    fs::create_directories(work);
    // A second path to the same folder, used to check that homes are compared as folders rather
    // than as strings.
    fs::create_directory_symlink(work, config("work-link"));

    SetAutostart("Quorvix", exe, work, true);
    const std::vector<std::string> entries = Entries(config("xdg/autostart"));
    ASSERT_EQ(entries.size(), 1u);
    // Because this is not the default home, the entry gets a name other than Quorvix.desktop.
    EXPECT_NE(entries[0], "Quorvix.desktop");
    const std::string content = ReadFileBytes(config("xdg/autostart/" + entries[0]));
    EXPECT_NE(content.find("\nExec=\"/opt/q/quorvix\" --home \"" + work + "\"\n"), std::string::npos) << content;

    EXPECT_TRUE(AutostartEnabled("Quorvix", exe, work));
    EXPECT_TRUE(AutostartEnabled("Quorvix", exe, config("work-link"))) << "the same home by another path";
    EXPECT_FALSE(AutostartEnabled("Quorvix", exe, standard));
    EXPECT_FALSE(AutostartEnabled("Quorvix", exe, other));

    // The default home gets its own entry beside the work one.
    SetAutostart("Quorvix", exe, standard, true);
    EXPECT_EQ(Entries(config("xdg/autostart")).size(), 2u);
    SetAutostart("Quorvix", exe, standard, false);
    EXPECT_TRUE(AutostartEnabled("Quorvix", exe, work)) << "switching one home off leaves the other";
    EXPECT_FALSE(AutostartEnabled("Quorvix", exe, standard));
}

TEST(Autostart, StartWithSystemThroughTheCommandLine)
{
    TTempHome home, other;
    TScopedEnv env("XDG_CONFIG_HOME", home("xdg"));
    // Nothing is enabled yet for this home.
    EXPECT_EQ(RunCli(home.Folder(), {"settings", "get", "StartWithSystem"}).Out, "0\n");
    EXPECT_EQ(RunCli(home.Folder(), {"settings", "set", "StartWithSystem", "1"}).ExitCode, 0);
    // The entry for this home carries --home with its folder.
    const std::vector<std::string> entries = Entries(home("xdg/autostart"));
    ASSERT_EQ(entries.size(), 1u);
    const std::string content = ReadFileBytes(home("xdg/autostart/" + entries[0]));
    EXPECT_NE(content.find(" --home \"" + home.Folder() + "\"\n"), std::string::npos) << content;
    EXPECT_EQ(RunCli(home.Folder(), {"settings", "get", "StartWithSystem"}).Out, "1\n");
    // A second home does not read the first home's entry.
    EXPECT_EQ(RunCli(other.Folder(), {"settings", "get", "StartWithSystem"}).Out, "0\n");
    EXPECT_EQ(RunCli(home.Folder(), {"settings", "set", "StartWithSystem", "0"}).ExitCode, 0);
    EXPECT_TRUE(Entries(home("xdg/autostart")).empty());
}
