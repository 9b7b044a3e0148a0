// quorvix-cli run as a program: countries commands and the shipped country list.
#include "app/global_names.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

namespace {

class CountriesCommandTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(Run({"init"}).ExitCode, 0); }
    TRunResult Run(const std::vector<std::string>& args) const { return RunCli(Home.Folder(), args); }

    TTempHome Home;
};

} // namespace

TEST_F(CountriesCommandTest, ListBlockAndAction)
{
    TRunResult list = Run({"countries", "list"});
    ASSERT_EQ(list.ExitCode, 0);
    // Each line holds a code, a name and a blocked flag; the leading "\n" anchors the match at the
    // start of a line.
    EXPECT_NE(list.Out.find("\ntw\t台湾\t0\n"), std::string::npos);
    // Right after init no country is blocked, so no line ends in a flag of 1.
    EXPECT_EQ(list.Out.find("\t1\n"), std::string::npos) << "none blocked";

    // Block takes "TW" in upper case, and the list shows the code in lower case.
    EXPECT_EQ(Run({"countries", "block", "TW"}).ExitCode, 0);
    EXPECT_NE(Run({"countries", "list"}).Out.find("\ntw\t台湾\t1\n"), std::string::npos);
    EXPECT_EQ(Run({"countries", "unblock", "tw"}).ExitCode, 0);
    EXPECT_NE(Run({"countries", "list"}).Out.find("\ntw\t台湾\t0\n"), std::string::npos);

    const std::string before = ReadFileBytes(CountriesFilePath());
    // The unknown code and action 4 are both refused with exit code 2, and the file keeps its
    // bytes.
    EXPECT_EQ(Run({"countries", "block", "zz"}).ExitCode, 2);
    EXPECT_EQ(Run({"countries", "action", "4"}).ExitCode, 2);
    EXPECT_EQ(ReadFileBytes(CountriesFilePath()), before);
    EXPECT_EQ(Run({"countries", "action", "3"}).ExitCode, 0);
    // The first 27 bytes are two lines with CRLF endings: "Version=1.0\r\n" is 13 bytes and
    // "ActionType=3\r\n" is 14.
    EXPECT_EQ(ReadFileBytes(CountriesFilePath()).substr(0, 27), "Version=1.0\r\nActionType=3\r\n");
}
