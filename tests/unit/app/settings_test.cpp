/*
 * Checks TSettings against the ini file it keeps under Data in a temporary home. It covers
 * defaults, the text written for each type, reading back through new objects, and SetByName
 * refusing bad input. A fresh TSettings sees the writes of earlier or still-living objects, which
 * is why tests build new objects to check what was stored. FileValue and Hex read the stored form
 * back: one pulls a single key out of a single section, and the other renders bytes as upper-case
 * hex. LoadPasswordSettings sets the scramble key that governs how passwords are stored.
 */
#include "app/settings.h"

#include "app/scrambler.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

TDateTime Time(int hour, int minute)
{
    TDateTime t = 0;
    TryEncodeTime(hour, minute, 0, 0, t);
    return t;
}

// n below zero means no index; GetByName receives it as the flag n >= 0. A failed lookup becomes a
// test failure that shows the error text.
std::string ValueByName(const TSettings& s, const std::string& name, int n = -1)
{
    std::string value, error;
    EXPECT_TRUE(s.GetByName(name, n, n >= 0, value, error)) << name << ": " << error;
    return value;
}

// The value of key in section as the file holds it; "<none>" when it is not there.
std::string FileValue(const std::string& content, const std::string& section, const std::string& key)
{
    std::smatch m;
    // Captures the lines after [section] up to the next line that starts with '[' or the end of
    // the text, allowing blank lines. Every captured line must end in '\n'.
    std::regex sectionRe("\\[" + section + "\\]\n((?:[^\\[\n][^\n]*\n|\n)*)");
    if (!std::regex_search(content, m, sectionRe))
        return "<none>";
    std::string body = m[1];
    // Anchored to the start of a line, so that a key such as ProxyPassword does not match inside
    // MailProxyPassword.
    std::regex keyRe("(^|\n)" + key + "=([^\n]*)\n");
    if (!std::regex_search(body, m, keyRe))
        return "<none>";
    return m[2];
}

std::string Hex(const std::string& bytes)
{
    std::string out;
    for (unsigned char c : bytes) {
        // High nibble first: byte 0x3A gives "3A".
        out += "0123456789ABCDEF"[c >> 4];
        out += "0123456789ABCDEF"[c & 15];
    }
    return out;
}

class SettingsTest : public ::testing::Test {
protected:
    // Reads the file afresh on each call, so it shows everything written so far.
    std::string Ini() const { return ReadFileBytes(Home("Data/Quorvix.ini")); }
    TTempHome Home;
};

} // namespace

TEST_F(SettingsTest, MissingFileGivesDefaultsAndOnlyTheVersionIsWritten)
{
    ASSERT_FALSE(fs::exists(Home("Data/Quorvix.ini")));
    TSettings s;
    // Building an object when no file exists writes only the FileInfo section with the version.
    EXPECT_EQ(Ini(), "[FileInfo]\nVersion=1.0\n");

    struct Case {
        const char* Key;
        const char* Value;
    };
    const Case defaults[] = {
        {"Suspend", "0"},
        {"TimeCheck", "1"},
        {"IntervalMinutes", "10"},
        {"MaxCheckingThreadCount", "10"},
        {"MainFormLeft", "-1"},
        {"MainFormWindowState", "2"},
        {"ShowHints", "1"},
        {"ShowPreviewMessageDetails", "0"},
        {"CheckStatusPaneHeight", "0.18"},
        {"PreviewPaneHeight", "0.5"},
        {"MessageViewColToSort", "7"},
        {"MaxOpenedInboxFileCount", "10"},
        {"ShowFolderOnStartup", "1"},
        {"RequireCompressingRatio", "0.2"},
        {"TroubleShootingLogToFile", "1"},
        {"DefaultFilterActionType", "3"},
        {"DefaultComplainToActionExtInfo", "12"},
        {"DefaultSendErrorMessageToActionExtInfo", "2"},
        {"DefaultLookInConditionExtInfo", "164"},
        {"AutoMarkAsReadAfterSeconds", "5"},
        {"MailProxyPort", "1080"},
        {"ProxyPort", "0"},
        {"ProxyPassword", ""},
        {"MailProxyPassword", ""},
        {"UpdateServerURL", ""},
    };
    for (const auto& d : defaults)
        EXPECT_EQ(ValueByName(s, d.Key), d.Value) << d.Key;
    // The default key is the built-in constant, whatever its value is.
    EXPECT_EQ(ValueByName(s, "ScrambleKey"), std::to_string(kBuiltInScrambleKey));
    EXPECT_TRUE(s.FilterTypeActive(8));
    EXPECT_EQ(s.MessageViewColWidth(3), -1);
    EXPECT_TRUE(s.SpecifiedTimes().empty());
    EXPECT_EQ(s.DefaultSendErrorMessageFilePathName(), Home("Data/Complaints/Standard error message.txt"));

    TSettings again; // the section exists now: nothing more is written
    EXPECT_EQ(Ini(), "[FileInfo]\nVersion=1.0\n");
}

TEST_F(SettingsTest, FileIsPrivateToItsOwner)
{
    {
        TSettings s;
    }
    // Only owner read and write, with no group or other bits. The mode is checked again after a
    // password write, and no .new file is left behind.
    EXPECT_EQ(fs::status(Home("Data/Quorvix.ini")).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    TSettings().SetMailProxyPassword("secret");
    EXPECT_EQ(fs::status(Home("Data/Quorvix.ini")).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_FALSE(fs::exists(Home("Data/Quorvix.ini.new")));
}

TEST_F(SettingsTest, ValuesAreWrittenInTheWindowsForm)
{
    {
        TSettings s;
        // Booleans are written as 0 or 1. An indexed family is written as the key name with the
        // number appended, for example FilterTypeActive3 in [Filtering].
        s.SetShowHints(false);
        s.SetIntervalMinutes(25);
        s.SetPreviewPaneHeight(0.25);
        s.SetProxyServer("proxy.example.com");
        s.SetFilterTypeActive(3, false);
        s.SetMessageViewColWidth(2, 120);
    }
    const std::string ini = Ini();
    EXPECT_EQ(FileValue(ini, "Display", "ShowHints"), "0");
    EXPECT_EQ(FileValue(ini, "Checking", "IntervalMinutes"), "25");
    EXPECT_EQ(FileValue(ini, "Proxy", "ProxyServer"), "proxy.example.com");
    EXPECT_EQ(FileValue(ini, "Filtering", "FilterTypeActive3"), "0");
    EXPECT_EQ(FileValue(ini, "Display", "MessageViewColWidth2"), "120");

    TSettings s; // a new object sees what the other wrote
    EXPECT_FALSE(s.ShowHints());
    EXPECT_EQ(s.IntervalMinutes(), 25);
    EXPECT_DOUBLE_EQ(s.PreviewPaneHeight(), 0.25);
    EXPECT_EQ(s.ProxyServer(), "proxy.example.com");
    EXPECT_FALSE(s.FilterTypeActive(3));
    // Index 4 was never written, so it keeps its default of true.
    EXPECT_TRUE(s.FilterTypeActive(4));
    EXPECT_EQ(s.MessageViewColWidth(2), 120);
}

TEST_F(SettingsTest, WritesOfTwoLiveObjectsBothReachTheFile)
{
    // Both objects exist before either one writes. c must see both changes, so neither write
    // overwrote the other with an older copy.
    TSettings a;
    TSettings b;
    a.SetShowHints(false);
    b.SetShowToolbar(false);
    TSettings c;
    EXPECT_FALSE(c.ShowHints());
    EXPECT_FALSE(c.ShowToolbar());
}

TEST_F(SettingsTest, ValueOfTheWrongTypeGivesTheDefault)
{
    WriteFileBytes(Home("Data/Quorvix.ini"), "[FileInfo]\nVersion=1.0\n"
                                             "[Checking]\nIntervalMinutes=ten\nTimeCheck=yes\nSuspend=\n"
                                             "MaxCheckingThreadCount=12abc\nSpecifiedTime1=25:00\n"
                                             "[Display]\nCheckStatusPaneHeight=abc\nShowHints=0x0\n"
                                             "ShowToolbar=0\nShowStatusBar=2\nFontSize= 3\n");
    TSettings s;
    // Each malformed value falls back to its default. "ten", "yes", the empty text, "12abc",
    // "25:00", "abc" and "0x0" are all refused as a whole, so a number followed by junk is not
    // read as its leading digits.
    EXPECT_EQ(s.IntervalMinutes(), 10);
    EXPECT_TRUE(s.TimeCheck());
    EXPECT_FALSE(s.Suspend());
    EXPECT_EQ(s.MaxCheckingThreadCount(), 10);
    EXPECT_TRUE(s.SpecifiedTimes().empty());
    EXPECT_DOUBLE_EQ(s.CheckStatusPaneHeight(), 0.18);
    EXPECT_TRUE(s.ShowHints());
    // Well-formed values are taken: nonzero is true.
    EXPECT_FALSE(s.ShowToolbar());
    EXPECT_TRUE(s.ShowStatusBar());
    // " 3" is read as 3, so a leading blank is accepted.
    EXPECT_EQ(s.FontSize(), 3);
}

TEST_F(SettingsTest, SpecifiedTimesEndAtTheFirstMissingKey)
{
    {
        TSettings s;
        s.SetSpecifiedTime(1, Time(8, 0));
        s.SetSpecifiedTime(3, Time(12, 0));
    }
    // Times 1 and 3 are set but 2 is missing, so reading stops after 1.
    EXPECT_EQ(TSettings().SpecifiedTimes(), std::vector<TDateTime>{Time(8, 0)});

    TSettings().SetSpecifiedTime(2, Time(0, 0)); // midnight is a time like any other
    // Once 2 is filled, all three come back in index order, not in time order.
    EXPECT_EQ(TSettings().SpecifiedTimes(), (std::vector<TDateTime>{Time(8, 0), Time(0, 0), Time(12, 0)}));

    // Writing the empty date deletes the key.
    TSettings().SetSpecifiedTime(2, kEmptyDate);
    EXPECT_EQ(FileValue(Ini(), "Checking", "SpecifiedTime2"), "<none>");
    // Removing key 2 hides key 3 again, even though key 3 is still in the file.
    EXPECT_EQ(TSettings().SpecifiedTimes(), std::vector<TDateTime>{Time(8, 0)});
}

TEST_F(SettingsTest, ScrambledTextIsStoredAsUpperCaseHex)
{
    TSettings().SetProxyPassword("secret");
    const std::string hex = FileValue(Ini(), "Proxy", "ProxyPassword");
    EXPECT_TRUE(std::regex_match(hex, std::regex("[0-9A-F]{14}"))) << hex; // six bytes and the zero byte
    EXPECT_EQ(hex.substr(12), "00");
    // Neither the plain text nor its hex form appears anywhere, so the stored bytes are really
    // changed.
    EXPECT_EQ(Ini().find("secret"), std::string::npos);
    EXPECT_EQ(hex.find(Hex("secret")), std::string::npos); // nor the plain bytes in hex
    EXPECT_EQ(TSettings().ProxyPassword(), "secret");

    // Lower-case digits read too.
    std::string ini = Ini();
    std::string lower = hex;
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Swaps the stored hex for its lower-case form and leaves the rest of the file as it was.
    WriteFileBytes(Home("Data/Quorvix.ini"), std::regex_replace(ini, std::regex(hex), lower));
    EXPECT_EQ(TSettings().ProxyPassword(), "secret");
}

TEST_F(SettingsTest, EmptyPasswordRemovesTheKey)
{
    TSettings().SetProxyPassword("x");
    ASSERT_NE(FileValue(Ini(), "Proxy", "ProxyPassword"), "<none>");
    // An empty password deletes the key instead of storing a lone 00, and reading the missing key
    // gives empty text.
    TSettings().SetProxyPassword("");
    EXPECT_EQ(FileValue(Ini(), "Proxy", "ProxyPassword"), "<none>");
    EXPECT_EQ(TSettings().ProxyPassword(), "");
}

TEST_F(SettingsTest, TemplatePathsInTheComplaintsFolderAreStoredAsBareNames)
{
    // Only a file directly in Data/Complaints is stored by its bare name. A file elsewhere or in a
    // subfolder keeps its full path. Reading back puts the folder in front of a bare name, so all
    // three getters return full paths.
    const std::string own = Home("Data/Complaints/My complaint.txt");
    const std::string other = Home("Elsewhere/My complaint.txt");
    const std::string nested = Home("Data/Complaints/Sub/My complaint.txt");
    {
        TSettings s;
        s.SetDefaultComplainToUserMessageFilePathName(own);
        s.SetDefaultComplainToAdminMessageFilePathName(other);
        s.SetDefaultSendErrorMessageFilePathName(nested);
    }
    const std::string ini = Ini();
    EXPECT_EQ(FileValue(ini, "Complaints", "DefaultComplainToUserMessageFilePathName"), "My complaint.txt");
    EXPECT_EQ(FileValue(ini, "Complaints", "DefaultComplainToAdminMessageFilePathName"), other);
    EXPECT_EQ(FileValue(ini, "Complaints", "DefaultSendErrorMessageFilePathName"), nested);

    TSettings s;
    EXPECT_EQ(s.DefaultComplainToUserMessageFilePathName(), own);
    EXPECT_EQ(s.DefaultComplainToAdminMessageFilePathName(), other);
    EXPECT_EQ(s.DefaultSendErrorMessageFilePathName(), nested);
}

TEST_F(SettingsTest, MessageViewSortDirectionDefaultsToOneForColumnSevenOnly)
{
    TSettings s;
    for (int n = 0; n <= 12; ++n)
        EXPECT_EQ(s.MessageViewColSortDirection(n), n == 7 ? 1 : 0) << n;
    // The column-7 default of 1 belongs to the message view only; the other two views give 0 for
    // column 7.
    EXPECT_EQ(s.SenderFilterViewColSortDirection(7), 0);
    EXPECT_EQ(s.FriendViewColSortDirection(7), 0);
}

TEST_F(SettingsTest, AccessByName)
{
    TSettings s;
    std::string value, error;
    struct Refused {
        const char* Name;
        int N; // -1: no index
        const char* Value;
    };
    const Refused refused[] = {
        {"NoSuchKey", -1, "1"},
        {"IntervalMinutes", -1, "ten"},
        {"IntervalMinutes", -1, "99999999999"},
        {"ShowHints", -1, "maybe"},
        {"PreviewPaneHeight", -1, "half"},
        {"SpecifiedTime", 1, "25:00"},
        {"SpecifiedTime", -1, "08:00"},  // a family needs its index
        {"ShowHints", 1, "1"},           // a plain key takes none
        {"DefaultLookInConditionExtInfo", -1, "1"}, // read only
        {"ProxyServer", -1, "host\n[Service]\nScrambleKey=5"}, // would add keys of its own
        {"DefaultSendErrorMessageFilePathName", -1, "a\r\nb.txt"},
    };
    // The file is compared byte for byte after every refusal, so a refused write changes nothing.
    // Values that hold line breaks are refused because they would add lines to the file.
    const std::string before = Ini();
    for (const auto& r : refused) {
        error.clear();
        EXPECT_FALSE(s.SetByName(r.Name, r.N, r.N >= 0, r.Value, error)) << r.Name << " " << r.Value;
        EXPECT_FALSE(error.empty()) << r.Name;
    }
    EXPECT_EQ(Ini(), before);
    // Getting an unknown name fails as well.
    EXPECT_FALSE(s.GetByName("NoSuchKey", 0, false, value, error));

    ASSERT_TRUE(s.SetByName("SpecifiedTime", 2, true, "08:30", error)) << error;
    // A time given as hh:mm comes back with seconds, as 08:30:00.
    EXPECT_EQ(ValueByName(TSettings(), "SpecifiedTime", 2), "08:30:00");
    // Empty text deletes the key, just as writing the empty date does.
    ASSERT_TRUE(s.SetByName("SpecifiedTime", 2, true, "", error)) << error;
    EXPECT_EQ(FileValue(Ini(), "Checking", "SpecifiedTime2"), "<none>");
    // With the flag false, the 0 is not used as an index.
    ASSERT_TRUE(s.SetByName("MailProxyPassword", 0, false, "pw", error)) << error;
    EXPECT_EQ(ValueByName(TSettings(), "MailProxyPassword"), "pw");
}

TEST_F(SettingsTest, ScrambleKeySettingIsReadWithoutWritingTheFile)
{
    // With no file, LoadPasswordSettings gives the built-in key and creates nothing, unlike
    // building a TSettings.
    LoadPasswordSettings();
    EXPECT_EQ(ScrambleKey(), kBuiltInScrambleKey);
    EXPECT_FALSE(fs::exists(Home("Data/Quorvix.ini")));

    const std::string ini = "[Service]\nScrambleKey=-77\n";
    WriteFileBytes(Home("Data/Quorvix.ini"), ini);
    LoadPasswordSettings();
    EXPECT_EQ(ScrambleKey(), -77);
    // The file is left byte for byte as written, with no FileInfo section added.
    EXPECT_EQ(ReadFileBytes(Home("Data/Quorvix.ini")), ini);

    // Stored passwords are scrambled with the configured key.
    TSettings().SetProxyPassword("pw");
    std::string expected = "pw";
    ScrambleText(expected.data(), -77);
    // The stored form is the plain bytes scrambled with -77, written as hex, followed by 00 for
    // the zero byte.
    EXPECT_EQ(FileValue(Ini(), "Proxy", "ProxyPassword"), Hex(expected) + "00");
    EXPECT_EQ(TSettings().ProxyPassword(), "pw");

    WriteFileBytes(Home("Data/Quorvix.ini"), "[Service]\nScrambleKey=junk\n");
    LoadPasswordSettings();
    // A key that is not a number falls back to the built-in one.
    EXPECT_EQ(ScrambleKey(), kBuiltInScrambleKey);
}
