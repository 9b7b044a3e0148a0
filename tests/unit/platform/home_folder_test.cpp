/*
 * Tests how the home folder is chosen, from first to last choice: an explicit folder, the
 * QUORVIX_HOME variable, a writable Data folder beside the executable, and then the XDG data
 * folder or its fallback under HOME. The fixture saves the three variables the choice reads,
 * clears QUORVIX_HOME and points XDG_DATA_HOME into a temporary folder, so each test starts from
 * the same environment. TearDown restores or unsets them afterwards. Every expected result is
 * absolute and ends in a slash.
 */
#include "platform/home_folder.h"

#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Saves the variables the rule reads and puts them back afterwards.
class HomeFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A variable set to an empty string is saved too, so TearDown restores it rather than
        // unsetting it.
        for (const char* name : {"QUORVIX_HOME", "XDG_DATA_HOME", "HOME"})
            if (const char* v = std::getenv(name))
                Saved[name] = v;
        unsetenv("QUORVIX_HOME");
        setenv("XDG_DATA_HOME", Temp("xdg").c_str(), 1);
    }
    void TearDown() override
    {
        for (const char* name : {"QUORVIX_HOME", "XDG_DATA_HOME", "HOME"}) {
            // Variables absent at SetUp are unset again, undoing any setenv a test made.
            if (Saved.count(name))
                setenv(name, Saved[name].c_str(), 1);
            else
                unsetenv(name);
        }
    }

    TTempHome Temp;
    // Values at SetUp of the variables that were set then; unset ones have no key.
    std::map<std::string, std::string> Saved;
};

} // namespace

TEST_F(HomeFolderTest, ChoiceInOrder)
{
    const std::string exe = Temp("bin/quorvix");
    fs::create_directories(Temp("bin"));

    // Nothing given, no portable install: the XDG data folder.
    EXPECT_EQ(ResolveHomeFolder("", exe), Temp("xdg/quorvix/"));
    // Without XDG_DATA_HOME the rule falls back to HOME plus .local/share.
    unsetenv("XDG_DATA_HOME");
    setenv("HOME", Temp("user").c_str(), 1);
    EXPECT_EQ(ResolveHomeFolder("", exe), Temp("user/.local/share/quorvix/"));

    // A writable Data folder beside the executable: a portable install.
    fs::create_directories(Temp("bin/Data"));
    EXPECT_EQ(ResolveHomeFolder("", exe), Temp("bin/"));

    // The variable outranks the portable Data folder created just above.
    setenv("QUORVIX_HOME", Temp("env").c_str(), 1);
    EXPECT_EQ(ResolveHomeFolder("", exe), Temp("env/"));

    EXPECT_EQ(ResolveHomeFolder(Temp("given/"), exe), Temp("given/"));
    // The given folder is normalised: the .. step is resolved and a trailing slash added.
    EXPECT_EQ(ResolveHomeFolder(Temp("given/../given2"), exe), Temp("given2/"));
}

TEST_F(HomeFolderTest, RelativeFolderBecomesAbsolute)
{
    const std::string home = ResolveHomeFolder("some/rel", "");
    // A relative folder is resolved against the current directory.
    EXPECT_EQ(home, (fs::current_path() / "some/rel").string() + "/");
}
