#include "app/utilities.h"

#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

TEST(Utilities, IsValidEmailAddress)
{
    struct Case {
        const char* Text;
        bool Valid;
    };
    const Case cases[] = {
        {"a@b.c", true},
        {"user.name@mail.example.com", true},
        {"a@b..c", true},     // only the first dot after the @ counts
        {"a@b.c@d", true},    // only the first @ counts
        {"", false},
        {"abc", false},       // no @
        {"@b.c", false},      // starts with @
        {"a@", false},        // ends with @
        {"a@bc", false},      // no dot after the @
        {"a.b@cd", false},    // the dot before the @ does not count
        {"a@.bc", false},     // domain starts with a dot
        {"a@bc.", false},     // domain ends with a dot
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsValidEmailAddress(c.Text), c.Valid) << c.Text;
}

TEST(Utilities, AddressParts)
{
    EXPECT_EQ(DomainOfAddress("joe@example.com"), "example.com");
    EXPECT_EQ(UserOfAddress("joe@example.com"), "joe");
    EXPECT_EQ(DomainOfAddress("a@b@c"), "b@c");
    EXPECT_EQ(UserOfAddress("a@b@c"), "a");
    EXPECT_EQ(DomainOfAddress("nobody"), "");
    EXPECT_EQ(UserOfAddress("nobody"), "");
}

TEST(Utilities, HeaderFieldName)
{
    struct Case {
        const char* Line;
        const char* Name;
    };
    const Case cases[] = {
        {"Subject: x", "Subject"},
        {"Subject:x", ""},            // colon without a blank
        {"X-Spam: a: b", "X-Spam"},   // the first ": " ends the name
        {"Subject", ""},
        {": value", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HeaderFieldName(c.Line), c.Name) << c.Line;
    EXPECT_EQ(HeaderFieldValue("Subject: hello world"), "hello world");
    EXPECT_EQ(HeaderFieldValue("Subject:hello"), "");
}

TEST(Utilities, StringListText)
{
    EXPECT_EQ(StringListText({}), "");
    EXPECT_EQ(StringListText({"one"}), "one");
    EXPECT_EQ(StringListText({"one", "two"}), "one\r\ntwo");
    EXPECT_EQ(StringListText({"one", ""}), "one\r\n");
}

TEST(Utilities, ReplaceAllIsCaseSensitive)
{
    EXPECT_EQ(ReplaceAll("aAaA", "a", "x"), "xAxA");
    EXPECT_EQ(ReplaceAll("abab", "ab", "abab"), "abababab"); // replacements are not rescanned
    EXPECT_EQ(ReplaceAll("abc", "", "x"), "abc");
}

TEST(Utilities, ReplaceTokensTriesKeysInListOrder)
{
    struct Case {
        std::vector<TTokenReplacement> Tokens;
        const char* Text;
        const char* Result;
    };
    const Case cases[] = {
        {{{"ab", "1"}, {"a", "2"}}, "aab", "21"},
        {{{"a", "2"}, {"ab", "1"}}, "aab", "22b"},     // the shorter key wins when listed first
        {{{"%N", "%N%N"}}, "x%Ny", "x%N%Ny"},          // a replacement is not scanned again
        {{{"%A", "alpha"}, {"%B", "beta"}}, "%A-%B-%C", "alpha-beta-%C"},
        {{}, "same", "same"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReplaceTokens(c.Text, c.Tokens), c.Result) << c.Text;
}

TEST(Utilities, PosFrom)
{
    struct Case {
        std::string Part;
        std::string Text;
        int Start;
        int Position;
    };
    const Case cases[] = {
        {"b", "abcb", 1, 2},
        {"b", "abcb", 2, 2},
        {"b", "abcb", 3, 4},
        {"b", "abcb", 5, 0},
        {"x", "abcb", 1, 0},
        {"cb", "abcb", 1, 3},
        // 0x41 is 'A', but here it is the trail byte of a double-byte character.
        {"A", "\xC4\x41" "A", 1, 3},
        {"A", "\xC4\x41", 1, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PosFrom(c.Part, c.Text, c.Start), c.Position) << c.Part << " in " << c.Text << " from " << c.Start;
}

TEST(Utilities, ParseUnsignedDef)
{
    struct Case {
        const char* Text;
        std::uint32_t Result;
    };
    const Case cases[] = {
        {"12ab", 12},
        {"  42", 42},
        {"ab", 99},           // letters alone give the default
        {"", 0},              // the whole (empty) text was read
        {"0", 0},
        {"0x10", 99},         // 0 followed by other characters
        {"-5", 99},
        {"4294967295", 4294967295u},
        {"4294967296", 4294967295u},
        {"99999999999999999999999", 4294967295u},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseUnsignedDef(c.Text, 99), c.Result) << '"' << c.Text << '"';
}

TEST(Utilities, CompareVersions)
{
    EXPECT_EQ(CompareVersions(1, 10, 1, 9), 1);
    EXPECT_EQ(CompareVersions(1, 9, 1, 10), -1);
    EXPECT_EQ(CompareVersions(2, 0, 1, 65535), 1);
    EXPECT_EQ(CompareVersions(3, 4, 3, 4), 0);
    EXPECT_EQ(CompareVersions(1, 2, 3, 1, 2, 3), 0);
    EXPECT_EQ(CompareVersions(1, 2, 4, 1, 2, 3), 1);
    EXPECT_EQ(CompareVersions(1, 2, 65535, 1, 3, 0), -1);
}

TEST(Utilities, SplitVersion)
{
    struct Case {
        const char* Text;
        std::uint16_t Major, Minor, Release;
    };
    // Components start at 7 so that those left unchanged show.
    const Case cases[] = {
        {"1.2.3", 1, 2, 3},
        {"10.05.0017", 10, 5, 17},
        {"4.5", 4, 7, 7},       // no second separator: minor and release unchanged
        {"8", 7, 7, 7},         // no separator at all
        {"x.y.z", 0, 0, 0},     // not numbers
        {"1..3", 1, 0, 3},
        {"1.2.3.4", 1, 2, 0},   // "3.4" is not a number
    };
    for (const auto& c : cases) {
        std::uint16_t major = 7, minor = 7, release = 7;
        SplitVersion(c.Text, ".", major, minor, release);
        EXPECT_EQ(major, c.Major) << c.Text;
        EXPECT_EQ(minor, c.Minor) << c.Text;
        EXPECT_EQ(release, c.Release) << c.Text;
    }
}

TEST(Utilities, VersionText)
{
    EXPECT_EQ(VersionText(2, 5, 0), "2.05");
    EXPECT_EQ(VersionText(2, 5, 17), "2.05.0017");
    EXPECT_EQ(VersionText(1, 0, 0), "1.00");
    EXPECT_EQ(VersionText(10, 123, 12345), "10.123.12345");
}

TEST(Utilities, DateFromYYYYMMDD)
{
    TDateTime leapDay = 0;
    ASSERT_TRUE(TryEncodeDate(2024, 2, 29, leapDay));
    struct Case {
        const char* Text;
        TDateTime Date;
    };
    const Case cases[] = {
        {"20000101", 36526.0},
        {"18991230", 0.0},
        {"20240229", leapDay},
        {"20240229junk", leapDay}, // only characters 1-8 count
        {"20230230", 0.0},         // 30 February
        {"20230229", 0.0},         // not a leap year
        {"20231301", 0.0},
        {"20230100", 0.0},
        {"2023ab01", 0.0},
        {"2023011", 0.0},
        {"", 0.0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DateFromYYYYMMDD(c.Text), c.Date) << c.Text;
}

TEST(Utilities, ComparisonsForSortableLists)
{
    EXPECT_LT(CompareIntegers(-5, 3), 0);
    EXPECT_EQ(CompareIntegers(3, 3), 0);
    EXPECT_GT(CompareAsIntegers("10", "9"), 0);    // by value, not by text
    EXPECT_LT(CompareAsIntegers("-10", "9"), 0);
    EXPECT_LT(CompareAsIntegers("abc", "ABD"), 0); // no number: text without regard to case
    EXPECT_EQ(CompareAsIntegers("abc", "ABC"), 0);
    EXPECT_GT(CompareAsUnsigned("4294967295", "1"), 0);
    EXPECT_LT(CompareAsUnsigned("2", "10"), 0);
    EXPECT_LT(CompareAsDateTimes("2024-01-02 10:00:00", "2024-01-10 09:00:00"), 0);
    EXPECT_GT(CompareAsDateTimes("2024-01-02 10:00:01", "2024-01-02 10:00:00"), 0);
}

TEST(Utilities, UniqueFileNameAppendsTheFirstFreeCounter)
{
    TTempHome home;
    const std::string folder = home("Data/");
    EXPECT_EQ(UniqueFileName(folder, "a.txt"), folder + "a.txt");
    WriteFileBytes(folder + "a.txt", "x");
    EXPECT_EQ(UniqueFileName(folder, "a.txt"), folder + "a.txt_1");
    WriteFileBytes(folder + "a.txt_1", "x");
    EXPECT_EQ(UniqueFileName(folder, "a.txt"), folder + "a.txt_2");
    // A folder without its trailing separator names the same place.
    EXPECT_EQ(UniqueFileName(home("Data"), "a.txt"), folder + "a.txt_2");
    // From a counter on; the one taken comes back, and a name not made after all is
    // handed out again.
    long long counter = 0;
    EXPECT_EQ(UniqueFileName(folder, "a.txt", counter), folder + "a.txt_2");
    EXPECT_EQ(counter, 2);
    EXPECT_EQ(UniqueFileName(folder, "a.txt", counter), folder + "a.txt_2");
    WriteFileBytes(folder + "a.txt_2", "x");
    EXPECT_EQ(UniqueFileName(folder, "a.txt", counter), folder + "a.txt_3");
}

TEST(Utilities, DeleteFolderDeletesFilesButNotSubfolders)
{
    TTempHome home;
    const std::string folder = home("Doomed");
    fs::create_directories(folder + "/Sub");
    WriteFileBytes(folder + "/a.txt", "a");
    WriteFileBytes(folder + "/.hidden", "h");
    WriteFileBytes(folder + "/Sub/kept.txt", "k");

    DeleteFolder(folder);
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_FALSE(fs::exists(folder + "/a.txt"));
    EXPECT_FALSE(fs::exists(folder + "/.hidden"));
    EXPECT_TRUE(fs::exists(folder + "/Sub/kept.txt")); // not entered

    fs::remove_all(folder + "/Sub");
    WriteFileBytes(folder + "/b.txt", "b");
    DeleteFolder(folder + "/");
    EXPECT_FALSE(fs::exists(folder)); // emptied, so removed
}

TEST(Utilities, TempFileNameAndCreateEmptyFile)
{
    TTempHome home;
    const std::string name = home("Data/Inbox5.dat");
    const std::string tmp = home("Data/Inbox5.tmp");
    EXPECT_EQ(TempFileName(name, false), tmp);
    EXPECT_EQ(TempFileName(home("Data/NoExtension"), false), home("Data/NoExtension.tmp"));

    WriteFileBytes(tmp, "old");
    EXPECT_EQ(TempFileName(name, false), tmp);
    EXPECT_TRUE(fs::exists(tmp));
    EXPECT_EQ(TempFileName(name, true), tmp);
    EXPECT_FALSE(fs::exists(tmp));

    CreateEmptyFile(name);
    EXPECT_TRUE(fs::exists(name));
    EXPECT_EQ(fs::file_size(name), 0u);
    WriteFileBytes(name, "content");
    CreateEmptyFile(name); // an existing file is left alone
    EXPECT_EQ(ReadFileBytes(name), "content");
}

// Files of every size come back byte for byte; a file whose size the system does not
// tell (/proc) is read to its end; what cannot be read gives false and nothing.
TEST(Utilities, ReadWholeFile)
{
    TTempHome home;
    std::string bytes = "stale";
    struct TCase {
        std::string Name;
        std::string Content;
    };
    std::string binary(70000, '\0');
    for (std::size_t i = 0; i < binary.size(); ++i)
        binary[i] = static_cast<char>(i * 7);
    const TCase cases[] = {{"empty", ""}, {"one", "x"}, {"line", "a\r\nb\0c\n"}, {"binary", binary}};
    for (const TCase& c : cases) {
        WriteFileBytes(home(c.Name), c.Content);
        EXPECT_TRUE(ReadWholeFile(home(c.Name), bytes)) << c.Name;
        EXPECT_EQ(bytes, c.Content) << c.Name;
    }

    // Listed with a size of 0, and longer than a first read of a file of no known size.
    ASSERT_TRUE(ReadWholeFile("/proc/self/maps", bytes));
    EXPECT_GT(bytes.size(), 8192u);
    EXPECT_EQ(bytes.back(), '\n');

    bytes = "stale";
    EXPECT_FALSE(ReadWholeFile(home("missing"), bytes));
    EXPECT_EQ(bytes, "");
    bytes = "stale";
    EXPECT_FALSE(ReadWholeFile(home.Folder(), bytes)); // a folder
    EXPECT_EQ(bytes, "");
}

TEST(Utilities, ReadLine)
{
    struct Case {
        std::string Content;
        std::vector<std::string> Lines;
    };
    const Case cases[] = {
        {"one\r\ntwo\n", {"one\r", "two", ""}}, // a final line feed yields one more, empty, line
        {"one\ntwo", {"one", "two"}},
        {"\n", {"", ""}},
        {"", {""}}, // the end shows only once a read hits it
        {std::string(3000, 'x') + "\ny", {std::string(3000, 'x'), "y"}}, // longer than the 1023-byte buffer
    };
    TTempHome home;
    const std::string path = home("Data/lines.txt");
    for (const auto& c : cases) {
        WriteFileBytes(path, c.Content);
        TFileStream stream;
        ASSERT_TRUE(stream.Open(path, TFileStream::TMode::Read));
        std::vector<std::string> lines;
        std::string text = "stale";
        while (ReadLine(stream, text))
            lines.push_back(text);
        EXPECT_EQ(lines, c.Lines) << c.Content.substr(0, 20);
        EXPECT_EQ(text, "");
        EXPECT_FALSE(ReadLine(stream, text)); // stays at its end
    }
}
