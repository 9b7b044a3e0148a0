// quorvix-cli run as a program: classify, and the module line of version.
#include "app/global_names.h"
#include "filtering/filters_file_header.h"
#include "support/temp_home.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <regex>
#include <sstream>

namespace fs = std::filesystem;

namespace {

const std::map<std::string, std::string> kResultNames = {
    {"0", "accept"},   {"1", "suspicious"},        {"2", "spam"},           {"3", "kill"},     {"4", "complain-and-kill"},
    {"5", "error-and-kill"}, {"6", "ignore"}, {"254", "friend"}, {"255", "none"}};

// The classify output is compared line by line against this list, and directory_iterator gives no
// fixed order, so the sort fixes one order for both the arguments and the expectations.
std::vector<std::string> CorpusFiles()
{
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(std::string(QUORVIX_TEST_DATA) + "/corpus"))
        files.push_back(entry.path().string());
    std::sort(files.begin(), files.end());
    return files;
}

// A trailing separator yields no empty last part and empty text yields no parts: "a\tb\t" gives
// {"a","b"}, but "a\tb\t\t" gives {"a","b",""}.
std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, separator))
        parts.push_back(part);
    return parts;
}

class ClassifyCommandTest : public ::testing::Test {
protected:
    // Init must succeed before any command below; an ASSERT in SetUp ends the test at once if it
    // fails.
    void SetUp() override { ASSERT_EQ(Run({"init"}).ExitCode, 0); }
    TRunResult Run(const std::vector<std::string>& args) const { return RunCli(Home.Folder(), args); }

    // Home.Folder() is passed to every run, and Home(name) builds a path inside that folder.
    TTempHome Home;
};

} // namespace

TEST_F(ClassifyCommandTest, EveryCorpusMessageGetsOneLineAndNothingIsStored)
{
    ASSERT_EQ(Run({"friends", "add", "epost@360cn.com"}).ExitCode, 0);
    // Kill rules on two subjects; the friend is the sender of the second.
    ASSERT_EQ(Run({"filters", "add", "--type", "1", "--condition", "1", "--value", "[ilug]", "--action", "3"}).ExitCode, 0);
    ASSERT_EQ(Run({"filters", "add", "--type", "1", "--condition", "1", "--value", "sunfrom", "--action", "3"}).ExitCode,
              0);
    // More than 100 files are required, so that the one-line-per-file check runs over a broad
    // corpus.
    const std::vector<std::string> files = CorpusFiles();
    ASSERT_GT(files.size(), 100u);
    const auto before = SnapshotFolder(Home.Folder());

    // All files go to one invocation, so one process judges them in the order given.
    std::vector<std::string> args = {"classify"};
    args.insert(args.end(), files.begin(), files.end());
    TRunResult result = Run(args);
    EXPECT_EQ(result.ExitCode, 0) << result.Err;
    EXPECT_EQ(result.Err, "");
    EXPECT_EQ(SnapshotFolder(Home.Folder()), before);

    const std::vector<std::string> lines = Split(result.Out, '\n');
    ASSERT_EQ(lines.size(), files.size());
    std::map<std::string, std::string> codes;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // The extra tab keeps an empty fourth field as a field: "f\t255\tnone\t" plus "\t" splits
        // into {"f","255","none",""}, which is four parts.
        const std::vector<std::string> fields = Split(lines[i] + "\t", '\t');
        ASSERT_EQ(fields.size(), 4u) << lines[i];
        EXPECT_EQ(fields[0], files[i]);
        ASSERT_EQ(kResultNames.count(fields[1]), 1u) << lines[i];
        EXPECT_EQ(fields[2], kResultNames.at(fields[1])) << lines[i];
        // Every decision carries a non-empty fourth field; only code 255 leaves it empty.
        EXPECT_EQ(fields[3].empty(), fields[1] == "255") << lines[i];
        // Results are keyed by bare file name so that single corpus messages can be checked below.
        codes[fs::path(files[i]).filename().string()] = fields[1];
    }
    // The friend beats the kill rule on its subject; "[ILUG]" mail is killed.
    EXPECT_EQ(codes["0003.eml"], "254");
    EXPECT_EQ(codes["0014.eml"], "3");
}

TEST_F(ClassifyCommandTest, TheAccountGivesTheRecipientAddress)
{
    ASSERT_EQ(Run({"account", "add", "--name", "Work", "--host", "pop.example.com", "--user", "me", "--email",
                   "Me@Example.com"})
                  .ExitCode,
              0);
    // Suspicious test "not sent to you" (type 67): only with the account's address.
    ASSERT_EQ(Run({"filters", "add", "--type", "67", "--action", "2"}).ExitCode, 0);
    const std::string file = std::string(QUORVIX_TEST_DATA) + "/corpus/0011.eml";
    // Without an account there is no recipient address for the type 67 test, so nothing decides
    // and the fourth field is empty.
    EXPECT_THAT(Run({"classify", file}).Out, ::testing::HasSubstr("\t255\tnone\t\n"));
    // The lower-case "work" finds the account added as "Work", and its address makes the type 67
    // test fire with action 2.
    EXPECT_THAT(Run({"classify", "--account", "work", file}).Out, ::testing::HasSubstr("\t2\tspam\t"));

    // An unknown account and a missing file list are both refused with exit code 2.
    EXPECT_EQ(Run({"classify", "--account", "nobody", file}).ExitCode, 2);
    EXPECT_EQ(Run({"classify"}).ExitCode, 2);
    // A file that cannot be read gives exit code 1 rather than 2, and only one output line comes
    // back for the two files given.
    TRunResult missing = Run({"classify", Home("no such file.eml"), file});
    EXPECT_EQ(missing.ExitCode, 1);
    EXPECT_EQ(Split(missing.Out, '\n').size(), 1u);
}

TEST_F(ClassifyCommandTest, VersionNamesTheModule)
{
    // Split drops the final empty part, so three lines means three newline-ended lines; the second
    // one is the module line.
    const std::vector<std::string> lines = Split(Run({"version"}).Out, '\n');
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_TRUE(std::regex_match(lines[1], std::regex("Filters\t[0-9]{10}\t[0-9]{4}-[0-9]{2}-[0-9]{2}"))) << lines[1];
}

// This is a plain TEST because it needs its own home and its own copy of the program, not the
// fixture's.
TEST(ClassifyWithoutModule, TheProgramRunsAndNothingOverrulesTheRules)
{
    // A copy of the program in a folder without a module, with a home that has none.
    TTempHome home;
    fs::create_directories(home("bin"));
    // The run goes through this copy, which sits in a folder holding no module.
    fs::copy_file(QUORVIX_CLI, home("bin/quorvix-cli"));
    // Each call puts "--home" and the home folder ahead of the command's own arguments; the inner
    // lambda is invoked at once to build that list.
    auto run = [&](const std::vector<std::string>& args) {
        return RunProgram(home("bin/quorvix-cli"), [&] {
            std::vector<std::string> all = {"--home", home("home")};
            all.insert(all.end(), args.begin(), args.end());
            return all;
        }());
    };
    ASSERT_EQ(run({"init"}).ExitCode, 0);
    // Init alone must not put a module into the home.
    ASSERT_FALSE(fs::exists(home("home/Filters.so")));
    EXPECT_THAT(run({"version"}).Out, ::testing::HasSubstr("\nFilters\tnone\n"));

    std::vector<std::string> args = {"classify"};
    const std::vector<std::string> files = CorpusFiles();
    args.insert(args.end(), files.begin(), files.end());
    TRunResult result = run(args);
    EXPECT_EQ(result.ExitCode, 0) << result.Err;
    const std::vector<std::string> lines = Split(result.Out, '\n');
    ASSERT_EQ(lines.size(), files.size());
    // No rules and no module: nothing decides.
    for (const std::string& line : lines)
        EXPECT_THAT(line, ::testing::EndsWith("\t255\tnone\t"));
}

// A filters file lost or damaged is repaired by the next writer from Filters.usr; until
// then classify (which only reads) judges with the rules that repair will give, in the
// order it will give them.
TEST_F(ClassifyCommandTest, ALostOrDamagedFiltersFileIsJudgedAsTheRepairWillLeaveIt)
{
    // Both test messages have a subject containing "hello", so this spam rule matches both of
    // them.
    ASSERT_EQ(Run({"filters", "add", "--type", "1", "--condition", "1", "--value", "hello", "--action", "2"}).ExitCode,
              0);
    ASSERT_EQ(Run({"friends", "add", "friendly@example.com"}).ExitCode, 0);
    TTempHome outside;
    // The messages are written outside the home, so reading them cannot change the home snapshots.
    const std::string stranger = outside("stranger.eml"), known = outside("known.eml");
    WriteFileBytes(stranger, "From: x@spam.example\r\nSubject: hello there\r\n\r\nbody\r\n");
    WriteFileBytes(known, "From: friendly@example.com\r\nSubject: hello there\r\n\r\nbody\r\n");
    // Runs classify on both messages and returns the second column of each line in order; at(1)
    // throws if a line has fewer than two fields.
    auto codes = [&] {
        TRunResult r = Run({"classify", stranger, known});
        EXPECT_EQ(r.ExitCode, 0) << r.Err;
        std::vector<std::string> found;
        for (const std::string& line : Split(r.Out, '\n'))
            found.push_back(Split(line, '\t').at(1));
        return found;
    };
    // The stranger gets the rule's action 2, while the friend gets 254 even though the subject
    // rule also matches it.
    const std::vector<std::string> sound = {"2", "254"}; // the friend comes first
    ASSERT_EQ(codes(), sound);
    const std::string filters = Home(std::string(kDataFolder) + kFiltersFileName);
    // The intact bytes are restored before each case, so the kinds of damage never stack.
    const std::string intact = ReadFileBytes(filters);
    // The first record starts directly after a header of the default size.
    const std::size_t firstRecord = TFiltersFileHeader().HeaderSize;

    // Each case pairs a name for SCOPED_TRACE with the step that damages the file.
    const struct {
        const char* Damage;
        std::function<void()> Do;
    } cases[] = {
        {"lost", [&] { fs::remove(filters); }},
        {"foreign signature", [&] { WriteFileBytes(filters, "XXXX" + intact.substr(4)); }},
        // Its first record (the friend) unreadable too: the repair drops both records
        // and takes both back from Filters.usr, in evaluation order.
        {"foreign signature and first record", [&] {
             std::string bytes = "XXXX" + intact.substr(4);
             // XOR with a nonzero value always changes the byte, so the first record no longer
             // reads as it did.
             bytes[firstRecord] = static_cast<char>(bytes[firstRecord] ^ 0x5A);
             WriteFileBytes(filters, bytes);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Damage);
        WriteFileBytes(filters, intact);
        c.Do();
        // The snapshot is taken after the damage, so it proves that classify leaves the damaged
        // file as it is.
        const auto before = SnapshotFolder(Home.Folder());
        EXPECT_EQ(codes(), sound);
        EXPECT_EQ(SnapshotFolder(Home.Folder()), before) << "classify wrote";
        // A writer repairs the file; the judgement stays.
        ASSERT_EQ(Run({"friends", "add", "carol@example.com"}).ExitCode, 0);
        EXPECT_EQ(codes(), sound);
        // Removing the extra friend makes the next case start from the same friend list.
        ASSERT_EQ(Run({"friends", "remove", "carol@example.com"}).ExitCode, 0);
    }
}
