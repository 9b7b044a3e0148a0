/*
 * Checks the lines a TLog writes and what LogUnexpectedError appends to the troubleshooting log.
 * Each test first builds a TTempHome, so that paths and settings resolve into a fresh folder. It
 * then writes through the code under test, reads the whole file back with ReadFileBytes and splits
 * it with Lines. Time stamps are checked only for their shape through kTimeLine, never for their
 * value. Whether an entry is written at all follows the settings switch, so a test that turns
 * logging off does so before it logs.
 */
#include "app/log.h"

#include "app/settings.h"
#include "app/trouble_shooting_log.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A four-digit year, then two digits each for month, day, hour, minute and second, with their
// separators: 4+1+2+1+2+1+2+1+2+1+2 = 19 characters. Because it is used with regex_match, nothing
// may come before or after the time.
const std::regex kTimeLine(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2})");

// Splits on '\n' only, so any '\r' stays at the end of its line. A final newline adds no empty
// line, because getline fails once the input is used up.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

} // namespace

TEST(Log, WriteLineForms)
{
    TTempHome home;
    // home(name) gives a path inside the temporary folder.
    const std::string path = home("test.log");
    {
        TLog log(path);
        log.WriteLine("plain");
        log.WriteLine("stamped", true);
        log.WriteLine("", true);
        // The flags stamp the line and put the text on a line of its own below the time. A stamped
        // empty text gives a line that holds only the time. The four calls therefore make 1 + 1 +
        // 1 + 2 = 5 lines.
        log.WriteLine("below", true, true);
        // Flushed at once: the file has the lines while the log is still open.
        EXPECT_EQ(Lines(ReadFileBytes(path)).size(), 5u);
    }
    const auto lines = Lines(ReadFileBytes(path));
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], "plain");
    std::smatch m;
    // Captures the first 19 characters and checks them against kTimeLine on their own, which
    // proves the line is the time, one blank, then the text.
    ASSERT_TRUE(std::regex_match(lines[1], m, std::regex(R"((.{19}) stamped)")));
    EXPECT_TRUE(std::regex_match(m[1].str(), kTimeLine)) << lines[1];
    EXPECT_TRUE(std::regex_match(lines[2], kTimeLine)) << lines[2];
    EXPECT_TRUE(std::regex_match(lines[3], kTimeLine)) << lines[3];
    EXPECT_EQ(lines[4], "below");

    // The temporary TLog opens the same path a second time; the count going from five to six shows
    // that opening appends.
    TLog(path).WriteLine("more"); // appended, never truncated
    EXPECT_EQ(Lines(ReadFileBytes(path)).size(), 6u);
}

TEST(TroubleShootingLog, NothingIsWrittenWhenSwitchedOff)
{
    TTempHome home;
    TSettings().SetTroubleShootingLogToFile(false);
    // The empty sender and the false flag are the same arguments the other tests use; only the
    // switch differs, so the missing file is due to the switch alone.
    LogUnexpectedError({}, "boom", false);
    EXPECT_FALSE(fs::exists(home("TroubleShooting.log")));
}

TEST(TroubleShootingLog, EntryWithoutSender)
{
    TTempHome home;
    // An empty sender still gives a Sender line, but no class or name lines follow it. A false
    // last argument gives HasAccountInChecking=No.
    LogUnexpectedError({}, "Exception EAccessViolation: boom", false);
    const auto lines = Lines(ReadFileBytes(home("TroubleShooting.log")));
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_TRUE(std::regex_match(lines[0], kTimeLine)) << lines[0];
    EXPECT_EQ(lines[1], "HasAccountInChecking=No");
    EXPECT_EQ(lines[2], "Sender=00000000");
    EXPECT_EQ(lines[3], "Exception EAccessViolation: boom");
}

TEST(TroubleShootingLog, SenderLinesAndAccumulatingEntries)
{
    TTempHome home;
    int control = 0, plain = 0;
    char address[32];
    // Builds the expected Sender value from the address of control as upper-case hex of at least
    // eight digits.
    std::snprintf(address, sizeof address, "%08llX",
                  static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(&control)));

    LogUnexpectedError({&control, "TButton", "btnCheck"}, "first", true);
    LogUnexpectedError({&plain, "TTimer", ""}, std::string(2000, 'd'), false);

    const auto lines = Lines(ReadFileBytes(home("TroubleShooting.log")));
    // Two entries of 6 and 5 lines go into the same file with nothing between them, which gives 11
    // lines.
    ASSERT_EQ(lines.size(), 11u);
    EXPECT_TRUE(std::regex_match(lines[0], kTimeLine));
    EXPECT_EQ(lines[1], "HasAccountInChecking=Yes");
    EXPECT_EQ(lines[2], std::string("Sender=") + address);
    EXPECT_EQ(lines[3], "Sender.ClassName=TButton");
    EXPECT_EQ(lines[4], "Sender.Name=btnCheck");
    EXPECT_EQ(lines[5], "first");
    // The second entry follows directly; a non-visual sender has no name line.
    EXPECT_TRUE(std::regex_match(lines[6], kTimeLine));
    EXPECT_EQ(lines[7], "HasAccountInChecking=No");
    // Only the shape is checked here, because the address of plain is never printed ahead.
    EXPECT_TRUE(std::regex_match(lines[8], std::regex("Sender=[0-9A-F]{8,}"))) << lines[8];
    EXPECT_EQ(lines[9], "Sender.ClassName=TTimer");
    EXPECT_EQ(lines[10], std::string(1023, 'd')); // the description is cut to 1023 characters
}
