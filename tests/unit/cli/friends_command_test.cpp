// quorvix-cli run as a program: friends commands.
#include "app/global_names.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

namespace {

// Each test runs the command-line program against its own temporary home, and SetUp runs init
// first and stops the test if that fails, so every friends command starts from an initialised
// home.
class FriendsCommandTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(Run({"init"}).ExitCode, 0); }
    TRunResult Run(const std::vector<std::string>& args) const { return RunCli(Home.Folder(), args); }

    TTempHome Home;
};

} // namespace

TEST_F(FriendsCommandTest, AddListAndRemove)
{
    EXPECT_EQ(Run({"friends", "add", "Bob@Example.com"}).ExitCode, 0);
    EXPECT_EQ(Run({"friends", "add", "--domain", "joe@friends.example.org"}).ExitCode, 0);
    EXPECT_EQ(Run({"friends", "add", "--list", "list@lists.example.net"}).ExitCode, 0);
    // Each row is position, kind and value. Positions step by 153 from 38 (38, 191, 344), and the
    // kind follows the option: 9 for a plain address, 10 for --domain, 11 for --list.
    EXPECT_EQ(Run({"friends", "list"}).Out,
              "38\t9\tbob@example.com\n191\t10\tfriends.example.org\n344\t11\tlist@lists.example.net\n");

    // The duplicate check ignores case, and refused input exits with 2.
    TRunResult duplicate = Run({"friends", "add", "BOB@example.com"});
    EXPECT_EQ(duplicate.ExitCode, 2);
    EXPECT_NE(duplicate.Err.find("已有一个相似的邮件规则存在"), std::string::npos);
    TRunResult empty = Run({"friends", "add", ""});
    EXPECT_EQ(empty.ExitCode, 2);
    EXPECT_EQ(empty.Err, "邮件地址不能为空。\n");
    // --domain and --list together are refused as usage.
    EXPECT_EQ(Run({"friends", "add", "--domain", "x.org", "--list", "y@x.org"}).ExitCode, 2);

    // Removal also ignores case and finds the domain rule by its domain alone.
    EXPECT_EQ(Run({"friends", "remove", "Friends.Example.ORG"}).ExitCode, 0);
    EXPECT_EQ(Run({"friends", "remove", "nobody@example.com"}).ExitCode, 2);
    // The list rule moves up to position 191, so the file stays packed at 38 bytes plus 153 per
    // remaining rule, as the size checks below confirm.
    EXPECT_EQ(Run({"friends", "list"}).Out, "38\t9\tbob@example.com\n191\t11\tlist@lists.example.net\n");
    EXPECT_EQ(ReadFileBytes(FiltersFilePath()).size(), 38u + 2 * 153u);
    // Friends are part of the safety copy of the user rules.
    EXPECT_EQ(ReadFileBytes(DataFilePath(kUserFiltersFileName)).size(), 38u + 2 * 153u);
}
