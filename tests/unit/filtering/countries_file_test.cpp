/*
 * Tests TCountriesFile, which keeps Data/Countries.dat as Version and ActionType lines and an
 * empty line, followed by one "code,name=0|1" line per country, where 1 marks a blocked country.
 * Constructing the object creates a missing file, and Countries and BlockedCodes read the list.
 * SetBlocked and SetCountryAction rewrite single lines. IsCountryBlocked checks a message's codes
 * against the comma-terminated BlockedCodes list, and InstallShippedCountries writes the shipped
 * list only when no file exists.
 */
#include "filtering/countries_file.h"

#include "platform/codec.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

namespace {

// The line without "=" is skipped, so three countries are read.
const std::string kThreeCountries = "Version=1.0\r\nActionType=2\r\n\r\n"
                                    "cn,China=0\r\ntw,Taiwan=1\r\nbroken line\r\nus,United States=1\r\n";

TEST(CountriesFileTest, MissingFileIsCreatedWithItsHeaderLines)
{
    TTempHome home;
    TCountriesFile file;
    EXPECT_EQ(ReadFileBytes(home("Data/Countries.dat")), "Version=1.0\r\nActionType=1\r\n\r\n");
    EXPECT_TRUE(file.Countries().empty());
    EXPECT_EQ(file.BlockedCodes(), "");
    // SetBlocked returns false when no line carries the code.
    EXPECT_FALSE(file.SetBlocked("tw", true));
}

TEST(CountriesFileTest, ReadsCountriesBlockedCodesAndTheAction)
{
    TTempHome home;
    WriteFileBytes(home("Data/Countries.dat"), kThreeCountries);
    TCountriesFile file;
    std::vector<TCountryInfo> countries = file.Countries();
    ASSERT_EQ(countries.size(), 3u);
    EXPECT_EQ(countries[1].Code, "tw");
    EXPECT_EQ(countries[1].Name, "Taiwan");
    EXPECT_TRUE(countries[1].Blocked);
    EXPECT_FALSE(countries[0].Blocked);
    // Blocked codes come in file order, each followed by a comma.
    EXPECT_EQ(file.BlockedCodes(), "tw,us,");
    EXPECT_EQ(file.CountryAction(), 2);
}

TEST(CountriesFileTest, CountryActionDefaultsToOne)
{
    TTempHome home;
    // A missing ActionType line, an unknown number, text and an empty file all give action 1.
    const std::string files[] = {"Version=1.0\r\n", "Version=1.0\r\nActionType=9\r\n", "Version=1.0\r\nActionType=x\r\n",
                                 ""};
    for (const std::string& text : files) {
        WriteFileBytes(home("Data/Countries.dat"), text);
        EXPECT_EQ(TCountriesFile().CountryAction(), 1) << text;
    }
}

TEST(CountriesFileTest, CountryActionIsReadAsANumber)
{
    TTempHome home;
    // Blanks around the number, a plus sign and leading zeros are accepted. Trailing text, a
    // second number, a sign alone, an overflowing value and 0, 13 or -3 all fall back to 1.
    const std::pair<std::string, int> cases[] = {
        {"ActionType=3", 3},   {"ActionType=03", 3},  {"ActionType= 3", 3}, {"ActionType=2 ", 2},
        {"ActionType=\t2", 2}, {"ActionType=+2", 2},  {"ActionType=0003", 3}, {"ActionType=13", 1},
        {"ActionType=-3", 1},  {"ActionType=3x", 1},  {"ActionType=3 3", 1}, {"ActionType=", 1},
        {"ActionType= ", 1},   {"ActionType=+", 1},   {"ActionType=99999999999999999999", 1},
        {"ActionType=0", 1},
    };
    for (const auto& [line, action] : cases) {
        WriteFileBytes(home("Data/Countries.dat"), "Version=1.0\r\n" + line + "\r\n\r\n");
        EXPECT_EQ(TCountriesFile().CountryAction(), action) << line;
    }
}

TEST(CountriesFileTest, ChangesRewriteOnlyWhatTheyChange)
{
    TTempHome home;
    // A name that holds another code and a comma must not be taken for that code.
    WriteFileBytes(home("Data/Countries.dat"),
                   "Version=1.0\r\nActionType=2\r\n\r\ncn,China (not tw,)=0\r\ntw,Taiwan=1\r\nus,United States=1\r\n");
    TCountriesFile file;
    // Codes match regardless of letter case, and each change rewrites only its own line. The code
    // is taken from before the first comma, so "China (not tw,)" is not read as tw.
    EXPECT_TRUE(file.SetBlocked("CN", true));
    EXPECT_TRUE(file.SetBlocked("tw", false));
    EXPECT_FALSE(file.SetBlocked("xx", true));
    file.SetCountryAction(3);
    EXPECT_EQ(ReadFileBytes(home("Data/Countries.dat")),
              "Version=1.0\r\nActionType=3\r\n\r\ncn,China (not tw,)=1\r\ntw,Taiwan=0\r\nus,United States=1\r\n");
    EXPECT_EQ(file.BlockedCodes(), "cn,us,");
}

TEST(CountriesFileTest, BlockedCodeTest)
{
    std::string reason;
    // Codes are compared whole and regardless of letter case: "YY" matches "yy," but "x" does not
    // match "xx,". The reason names the code as the message spelled it and is cleared when nothing
    // is blocked.
    EXPECT_TRUE(IsCountryBlocked("xx,yy,", {"com", "YY", "xx"}, reason));
    EXPECT_EQ(CodePageToUtf8(reason), "包含国家代码 YY");
    EXPECT_FALSE(IsCountryBlocked("xx,yy,", {"x", "y"}, reason));
    EXPECT_TRUE(reason.empty());
    EXPECT_FALSE(IsCountryBlocked("", {"tw"}, reason));
}

TEST(CountriesFileTest, ShippedListIsInstalledUnblocked)
{
    TTempHome home;
    InstallShippedCountries();
    TCountriesFile file;
    std::vector<TCountryInfo> countries = file.Countries();
    EXPECT_GT(countries.size(), 240u);
    bool taiwan = false;
    for (const TCountryInfo& c : countries) {
        EXPECT_EQ(c.Code.size(), 2u) << c.Code;
        EXPECT_FALSE(c.Blocked) << c.Code;
        if (c.Code == "tw")
            taiwan = CodePageToUtf8(c.Name) == "台湾";
    }
    EXPECT_TRUE(taiwan);
    EXPECT_EQ(file.CountryAction(), 1);
    // An existing file is left alone.
    file.SetBlocked("tw", true);
    // The existing file is left as it is, so the block set just before survives.
    InstallShippedCountries();
    EXPECT_EQ(file.BlockedCodes(), "tw,");
}

} // namespace
