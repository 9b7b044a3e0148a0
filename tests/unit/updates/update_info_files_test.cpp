// The info files of the update server.
#include "updates/update_info_files.h"

#include "app/utilities.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

namespace {

// Writes the bytes to info.txt in the temporary home and loads a fresh TFile from them. A failed
// Load is reported, but the file is still returned.
template <class TFile>
TFile Loaded(const TTempHome& home, const std::string& bytes)
{
    WriteFileBytes(home("info.txt"), bytes);
    TFile file;
    EXPECT_TRUE(file.Load(home("info.txt")));
    return file;
}

} // namespace

TEST(UpdateInfoFiles, ProgramVersionsReadLeniently)
{
    struct Case {
        const char* Value;
        std::uint16_t Major, Minor, Release;
    };
    // "x.3.4" gives major 0 while minor and release are still read, so each part is parsed on its
    // own. "1.02.0017" shows that leading zeros are accepted.
    const Case cases[] = {
        {"2.1.5", 2, 1, 5},
        {"2.1", 2, 0, 0}, // without the second dot neither minor nor release is read
        {"2", 0, 0, 0},   // without a dot nothing is
        {"x.3.4", 0, 3, 4},
        {"1.02.0017", 1, 2, 17},
        {"", 0, 0, 0},
    };
    TTempHome home;
    for (const Case& c : cases) {
        // Each case is a single CRLF-ended line loaded into a new file object.
        auto file = Loaded<TLatestUpdatesInfoFile>(home, std::string("LatestSoftVersion=") + c.Value + "\r\n");
        TProgramVersion v = file.LatestSoftVersion();
        EXPECT_EQ(v.Major, c.Major) << c.Value;
        EXPECT_EQ(v.Minor, c.Minor) << c.Value;
        EXPECT_EQ(v.Release, c.Release) << c.Value;
    }
}

TEST(UpdateInfoFiles, KeysMatchWithoutRegardToCaseAndTheLastOneWins)
{
    TTempHome home;
    // The lowercase key's 107 is overwritten by the capitalised key's 109. The line without "=" is
    // ignored, so LatestSoftVersion stays 0.
    auto latest = Loaded<TLatestUpdatesInfoFile>(home, "latestfiltersversion=107\r\n"
                                                       "LatestSoftVersion 3.0.0\r\n" // no "=": ignored
                                                       "canupdatefiltersminsoftversion=1.2.3\r\n"
                                                       "Other=1\r\n"
                                                       "LATESTFILTERSVERSION=109\r\n");
    EXPECT_EQ(latest.LatestFiltersVersion(), 109u);
    EXPECT_EQ(latest.LatestSoftVersion().Major, 0);
    EXPECT_EQ(latest.CanUpdateFiltersMinSoftVersion().Release, 3);

    // Lines ended by LF alone are read as well.
    auto module = Loaded<TFiltersDllUpdatesInfoFile>(home, "LatestFiltersDllDate=2024050101\n"
                                                           "CanUpdateFiltersDllMinSoftVersion=1.0.0=x\n");
    EXPECT_EQ(module.LatestFiltersDllDate(), 2024050101u);
    // The value is everything after the first "=".
    EXPECT_EQ(module.CanUpdateFiltersDllMinSoftVersion().Release, 0);
    EXPECT_EQ(module.CanUpdateFiltersDllMinSoftVersion().Major, 1);
}

TEST(UpdateInfoFiles, NumbersThatAreNoNumbersCountAsZero)
{
    TTempHome home;
    // A value that is not all decimal digits, or does not fit in 32 bits, reads as 0. 4294967296
    // is 2^32, one past the largest uint32.
    for (const char* value : {"", "abc", "107abc", "-5", "4294967296"}) {
        auto file = Loaded<TLatestUpdatesInfoFile>(home, std::string("LatestFiltersVersion=") + value + "\r\n");
        EXPECT_EQ(file.LatestFiltersVersion(), 0u) << value;
    }
    // A file without the key still loads, and the value reads as 0.
    auto missing = Loaded<TFiltersDllUpdatesInfoFile>(home, "nothing here\r\n");
    EXPECT_EQ(missing.LatestFiltersDllDate(), 0u);
}

TEST(UpdateInfoFiles, SoftUpdatesInfoEndsItsKeysAtTheFirstEmptyLine)
{
    TTempHome home;
    // Key lines end at the first empty line. Everything after it is release notes, so the later
    // FileURL line is text and does not override the key.
    auto info = Loaded<TSoftUpdatesInfoFile>(home, "LatestSoftVersion=2.5.17\r\n"
                                                   "ReleaseDate=20240229\r\n"
                                                   "FileURL=http://example.com/setup.exe\r\n"
                                                   "NewsURL=http://example.com/news.htm\r\n"
                                                   "\r\n"
                                                   "新版本:\r\n"
                                                   "FileURL=http://elsewhere/\r\n"
                                                   "\r\n"
                                                   "end\r\n");
    // VersionText pads minor to two digits and release to four, so 2.5.17 shows as 2.05.0017.
    EXPECT_EQ(VersionText(info.LatestSoftVersion().Major, info.LatestSoftVersion().Minor,
                          info.LatestSoftVersion().Release),
              "2.05.0017");
    EXPECT_EQ(DateText(info.ReleaseDate()), "2024-02-29");
    EXPECT_EQ(info.FileURL(), "http://example.com/setup.exe");
    EXPECT_EQ(info.NewsURL(), "http://example.com/news.htm");
    // The notes keep inner CRLFs and empty lines but drop the final line end.
    EXPECT_EQ(info.ReleaseNotes(), "新版本:\r\nFileURL=http://elsewhere/\r\n\r\nend");

    // February 30 is no real date, so ReleaseDate reads 0.
    auto impossible = Loaded<TSoftUpdatesInfoFile>(home, "ReleaseDate=20230230\r\n");
    EXPECT_EQ(impossible.ReleaseDate(), 0.0);
}

TEST(UpdateInfoFiles, AMissingFileDoesNotLoad)
{
    TTempHome home;
    TLatestUpdatesInfoFile file;
    EXPECT_FALSE(file.Load(home("absent.txt")));
}
