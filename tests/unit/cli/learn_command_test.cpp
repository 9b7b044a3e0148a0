// quorvix-cli learn: teaching from files, folders and mbox files, scoring, counts, reset,
// and classify showing what the learned filter decided.
#include "support/cli_output.h"
#include "support/learn_fixtures.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

namespace fs = std::filesystem;

namespace {

class LearnCommandTest : public ::testing::Test {
protected:
    // SetUp writes 24 spam message files, with the odd-numbered ones in a subfolder so that
    // learning must descend into the tree. It also writes 24 good messages into one mbox, each
    // after a From separator line, plus an .msf file beside that mbox.
    void SetUp() override
    {
        ASSERT_EQ(Run({"init"}).ExitCode, 0);
        fs::create_directories(Home("mail/spam/sub"));
        // Spam as message files in a folder tree, good mail as one mbox.
        for (int i = 0; i < 24; ++i)
            WriteFileBytes(Home("mail/spam/" + std::string(i % 2 ? "sub/" : "") + std::to_string(i) + ".eml"),
                           SpamFixture(i, i % 3 == 0));
        std::string mbox;
        for (int i = 0; i < 24; ++i)
            mbox += "From someone@example.com Mon Dec  7 10:00:00 2026\n" + HamFixture(i, i % 3 == 0) + "\n";
        WriteFileBytes(Home("mail/Inbox"), mbox);
        WriteFileBytes(Home("mail/Inbox.msf"), "// an index, not mail");
    }
    TRunResult Run(const std::vector<std::string>& args) const { return RunCli(Home.Folder(), args); }

    TTempHome Home;
};

} // namespace

TEST_F(LearnCommandTest, LearnsFoldersAndMboxesCountsOnceAndScores)
{
    // Each learn run prints the totals of both classes after learning, not only the count added by
    // that run.
    TRunResult spam = Run({"learn", "spam", Home("mail/spam")});
    ASSERT_EQ(spam.ExitCode, 0) << spam.Err;
    EXPECT_EQ(spam.Out, "spam\t24\nham\t0\n");
    TRunResult ham = Run({"learn", "ham", Home("mail/Inbox")});
    ASSERT_EQ(ham.ExitCode, 0) << ham.Err;
    EXPECT_EQ(ham.Out, "spam\t24\nham\t24\n");
    // Learned again: nothing counts twice.
    EXPECT_EQ(Run({"learn", "ham", Home("mail/Inbox")}).Out, "spam\t24\nham\t24\n");

    // stats prints four rows: the spam count, the ham count, the number of features, and bytes
    // equal to the size of Data/Learned.dat.
    TRunResult stats = Run({"learn", "stats"});
    ASSERT_EQ(stats.ExitCode, 0);
    const auto rows = OutputRows(stats.Out);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"spam", "24"}));
    EXPECT_EQ(rows[1], (std::vector<std::string>{"ham", "24"}));
    EXPECT_EQ(rows[2][0], "features");
    EXPECT_GT(std::stoi(rows[2][1]), 100);
    EXPECT_EQ(rows[3], (std::vector<std::string>{"bytes", std::to_string(fs::file_size(Home("Data/Learned.dat")))}));
    // The learned file must stay within 8 MiB.
    EXPECT_LE(fs::file_size(Home("Data/Learned.dat")), 8u * 1024 * 1024);

    WriteFileBytes(Home("new-spam.eml"), SpamFixture(200, false));
    WriteFileBytes(Home("new-ham.eml"), HamFixture(200, true));
    // score prints one row per file: its path and a probability with four decimal places.
    TRunResult score = Run({"learn", "score", Home("new-spam.eml"), Home("new-ham.eml")});
    ASSERT_EQ(score.ExitCode, 0) << score.Err;
    const auto scores = OutputRows(score.Out);
    ASSERT_EQ(scores.size(), 2u);
    EXPECT_EQ(scores[0][0], Home("new-spam.eml"));
    EXPECT_TRUE(std::regex_match(scores[0][1], std::regex("[01]\\.[0-9]{4}"))) << scores[0][1];
    EXPECT_GT(std::stod(scores[0][1]), 0.9);
    EXPECT_LT(std::stod(scores[1][1]), 0.1);

    // classify shows it in its usual columns.
    TRunResult classify = Run({"classify", Home("new-spam.eml"), Home("new-ham.eml")});
    // classify reports the learned filter's decision in its usual columns: 2 and spam for the spam
    // message with a reason near 9x percent, and none for the good one.
    const auto judged = OutputRows(classify.Out);
    ASSERT_EQ(judged.size(), 2u);
    EXPECT_EQ(judged[0][1], "2");
    EXPECT_EQ(judged[0][2], "spam");
    EXPECT_TRUE(std::regex_match(judged[0][3], std::regex("学习过滤：垃圾邮件可能性 9[0-9]%"))) << judged[0][3];
    EXPECT_EQ(judged[1][2], "none");

    // After reset the counts are zero, and the same spam message is no longer judged spam.
    ASSERT_EQ(Run({"learn", "reset"}).ExitCode, 0);
    EXPECT_TRUE(HasOutputLine(Run({"learn", "stats"}).Out, "spam\t0"));
    EXPECT_EQ(OutputRows(Run({"classify", Home("new-spam.eml")}).Out)[0][2], "none");
}

TEST_F(LearnCommandTest, BadUseIsRefusedAndAnUnreadablePathNamed)
{
    // Each of these usages is refused with exit code 2: no class, no path, an unknown class, and
    // stats with an extra argument.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"learn"}, {"learn", "spam"}, {"learn", "maybe", "x"}, {"learn", "stats", "x"}})
        EXPECT_EQ(Run(args).ExitCode, 2) << args.size();
    // An unreadable path is named in the error, and Learned.dat is not created.
    TRunResult missing = Run({"learn", "spam", Home("nowhere")});
    EXPECT_EQ(missing.ExitCode, 2);
    EXPECT_NE(missing.Err.find("nowhere"), std::string::npos);
    EXPECT_FALSE(fs::exists(Home("Data/Learned.dat")));
    // Scoring a missing file exits with 1, not 2, so a read failure is told apart from bad usage.
    EXPECT_EQ(Run({"learn", "score", Home("nowhere")}).ExitCode, 1);
}
