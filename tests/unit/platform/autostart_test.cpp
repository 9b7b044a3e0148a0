#include "platform/autostart.h"

#include "support/scoped_env.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace fs = std::filesystem;

TEST(Autostart, EntryIsWrittenAndRemoved)
{
    TTempHome config;
    TScopedEnv env("XDG_CONFIG_HOME", config("xdg"));
    const std::string entry = config("xdg/autostart/Quorvix.desktop");

    EXPECT_FALSE(AutostartEnabled("Quorvix"));
    SetAutostart("Quorvix", "/opt/my apps/quorvix", true);
    ASSERT_TRUE(fs::exists(entry));
    EXPECT_TRUE(AutostartEnabled("Quorvix"));
    EXPECT_FALSE(AutostartEnabled("Other"));
    const std::string content = ReadFileBytes(entry);
    EXPECT_EQ(content.rfind("[Desktop Entry]\n", 0), 0u) << content;
    EXPECT_NE(content.find("\nType=Application\n"), std::string::npos) << content;
    EXPECT_NE(content.find("\nName=Quorvix\n"), std::string::npos) << content;
    EXPECT_NE(content.find("\nExec=\"/opt/my apps/quorvix\"\n"), std::string::npos) << content;

    SetAutostart("Quorvix", "/opt/my apps/quorvix", true); // twice is harmless
    EXPECT_TRUE(AutostartEnabled("Quorvix"));
    SetAutostart("Quorvix", "", false);
    EXPECT_FALSE(fs::exists(entry));
    EXPECT_FALSE(AutostartEnabled("Quorvix"));
    SetAutostart("Quorvix", "", false); // removing a missing entry is no error
}

TEST(Autostart, StartWithSystemThroughTheCommandLine)
{
    TTempHome home;
    TScopedEnv env("XDG_CONFIG_HOME", home("xdg"));
    EXPECT_EQ(RunCli(home.Folder(), {"settings", "get", "StartWithSystem"}).Out, "0\n");
    EXPECT_EQ(RunCli(home.Folder(), {"settings", "set", "StartWithSystem", "1"}).ExitCode, 0);
    EXPECT_TRUE(fs::exists(home("xdg/autostart/Quorvix.desktop")));
    EXPECT_EQ(RunCli(home.Folder(), {"settings", "get", "StartWithSystem"}).Out, "1\n");
    EXPECT_EQ(RunCli(home.Folder(), {"settings", "set", "StartWithSystem", "0"}).ExitCode, 0);
    EXPECT_FALSE(fs::exists(home("xdg/autostart/Quorvix.desktop")));
}
