/*
 * Tests the dial-up manager against a fake nmcli placed first on PATH, so each test can check both
 * the manager's answers and the exact nmcli command lines it produced. TFakeNmcli writes the
 * script and its answer files into a temporary home. The tests then read back the "calls" log and
 * the "secrets" record the script leaves behind. Connections are described twice: as NAME:TYPE
 * lines for the listing, and as one file per field under conn/NAME for the value queries. Tests
 * that need no nmcli at all point PATH at an empty folder instead.
 */
#include "checking/ras_manager.h"

#include "app/string_table.h"
#include "support/scoped_env.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// NetworkManager cannot run here: a stand-in nmcli that logs each call (arguments
// joined by '|') to "calls", the mode and content of a passwd-file to "secrets", and
// answers from the files of its folder: "connectivity", "connections" (terse NAME:TYPE
// lines) and conn/NAME/FIELD for the values of one connection.
const char* kFakeNmcli = R"(#!/bin/sh
d=$(dirname "$0")
(IFS='|'; printf '%s\n' "$*") >> "$d/calls"
[ "$1" = -s ] && shift
case "$1 $2 $3" in
"-t networking connectivity") cat "$d/connectivity"; exit 0 ;;
"-t -f NAME,TYPE") cat "$d/connections"; exit 0 ;;
"-t -g "*) cat "$d/conn/$7/$3" 2>/dev/null && exit 0
           echo "Error: $7 - no such connection profile." >&2; exit 10 ;;
"connection up id")
    if [ "$5" = passwd-file ]; then stat -c %a "$6" >> "$d/secrets"; cat "$6" >> "$d/secrets"; fi
    if [ -f "$d/up-fails" ]; then echo "Error: Connection activation failed: no carrier" >&2; exit 4; fi ;;
esac
exit 0
)";

// Owns the temporary home and the PATH override for the test's lifetime. Every answer file lies in
// the home's bin folder next to the script, because the script finds them through the dirname of
// its own path.
class TFakeNmcli {
public:
    // The fake comes first on PATH. /usr/bin and /bin stay on it because the script itself needs
    // dirname, cat and stat.
    TFakeNmcli() : Path("PATH", Temp("bin") + ":/usr/bin:/bin")
    {
        fs::create_directories(Temp("bin"));
        WriteFileBytes(Temp("bin/nmcli"), kFakeNmcli);
        // The script must be executable to be found and run through PATH.
        chmod(Temp("bin/nmcli").c_str(), 0755);
        // Full connectivity by default; ConnectedWhenConnectivityIsFull overwrites this file to
        // try the other states.
        WriteFileBytes(Temp("bin/connectivity"), "full\n");
        // The mobile name has its colon escaped, as terse output writes it, and EnumEntries is
        // expected to give it back as "Mobile: China". Only the gsm, pppoe and dun-bluetooth rows
        // are expected as entries. Home WiFi has no conn folder at all.
        WriteFileBytes(Temp("bin/connections"),
                       "Wired:802-3-ethernet\nMobile\\: China:gsm\nDSL:pppoe\nPhone DUN:bluetooth\n"
                       "Phone PAN:bluetooth\nHome WiFi:802-11-wireless\n");
        // The stored password holds an escaped colon too, and must read back as "cm:pw".
        Connection("Mobile: China", {{"connection.type", "gsm"}, {"gsm.username", "cm"}, {"gsm.password", "cm\\:pw"}});
        // An empty stored password, so DialEntry("DSL") hands over no passwd-file.
        Connection("DSL", {{"connection.type", "pppoe"}, {"pppoe.username", "dsl-user"}, {"pppoe.password", ""}});
        Connection("Phone DUN", {{"connection.type", "bluetooth"}, {"bluetooth.type", "dun"}, {"gsm.username", ""}, {"gsm.password", ""}});
        // Bluetooth of type panu, unlike Phone DUN, is not expected among the entries.
        Connection("Phone PAN", {{"connection.type", "bluetooth"}, {"bluetooth.type", "panu"}});
        Connection("Wired", {{"connection.type", "802-3-ethernet"}});
    }

    // Lays down one file per field, each ending in a newline as nmcli prints it. A field with no
    // file makes the script fail with the no-such-profile error.
    void Connection(const std::string& name, const std::map<std::string, std::string>& fields)
    {
        fs::create_directories(Temp("bin/conn/" + name));
        for (const auto& [field, value] : fields)
            WriteFileBytes(Temp("bin/conn/" + name + "/" + field), value + "\n");
    }
    // After ClearCalls the tests expect this to read as empty from the removed file.
    std::string Calls() const { return ReadFileBytes(Temp("bin/calls")); }
    std::string Secrets() const { return ReadFileBytes(Temp("bin/secrets")); }
    void ClearCalls() const { fs::remove(Temp("bin/calls")); }
    // Creating "up-fails", even empty, is enough to make every connection up fail with exit code
    // 4.
    void Set(const std::string& file, const std::string& content) const { WriteFileBytes(Temp("bin/" + file), content); }

    // Declared before Path so that it is constructed first, because Path's initializer already
    // calls Temp("bin").
    TTempHome Temp;

private:
    TScopedEnv Path;
};

// Settings that ask to dial the DSL entry and hang up afterwards; each case in
// DialForSettingsTakesOnlySettingsThatDial changes one field away from these.
TGeneralAccountProperties DialUpSettings()
{
    TGeneralAccountProperties settings;
    settings.ConnectionType = 1;
    settings.DialUpIfNotConnected = true;
    settings.DialUpEntry = "DSL";
    settings.AutoHangUp = true;
    return settings;
}

} // namespace

TEST(RASManager, WithoutNmcliNothingIsTried)
{
    TTempHome temp;
    fs::create_directories(temp("empty"));
    // PATH holds only an empty folder, so no nmcli can be found and every call below must fail
    // without effect.
    TScopedEnv path("PATH", temp("empty"));
    TRASManager ras;
    EXPECT_FALSE(ras.IsAvailable());
    EXPECT_FALSE(ras.IsConnected());
    std::vector<TRASEntry> entries(1);
    // EnumEntries empties the vector it fills even on failure: one default entry goes in, none
    // come out.
    EXPECT_FALSE(ras.EnumEntries(entries));
    EXPECT_TRUE(entries.empty());
    TRASEntry entry = ras.GetEntryDialParams("DSL");
    EXPECT_EQ(entry.EntryName + entry.UserName + entry.Password, "");
    EXPECT_FALSE(ras.Dial({"DSL", "u", "p"}));
    EXPECT_FALSE(ras.DialEntry("DSL"));
    EXPECT_FALSE(ras.HangUp());
}

// Settings that ask to dial are taken (true, their hang-up choice) whether or not the
// dial works; any other settings are passed over with no hang-up.
TEST(RASManager, DialForSettingsTakesOnlySettingsThatDial)
{
    TTempHome temp;
    fs::create_directories(temp("empty"));
    TScopedEnv path("PATH", temp("empty"));
    TRASManager ras;
    struct {
        const char* Name;
        void (*Change)(TGeneralAccountProperties&);
        bool UseThese, Result, HangUp;
    } cases[] = {
        {"dial, hang up", [](TGeneralAccountProperties&) {}, true, true, true},
        {"dial, stay", [](TGeneralAccountProperties& s) { s.AutoHangUp = false; }, true, true, false},
        {"not to be used", [](TGeneralAccountProperties&) {}, false, false, false},
        {"direct", [](TGeneralAccountProperties& s) { s.ConnectionType = 0; }, true, false, false},
        {"never dial", [](TGeneralAccountProperties& s) { s.DialUpIfNotConnected = false; }, true, false, false},
        {"no entry", [](TGeneralAccountProperties& s) { s.DialUpEntry.clear(); }, true, false, false},
    };
    for (const auto& c : cases) {
        TGeneralAccountProperties settings = DialUpSettings();
        c.Change(settings);
        // Starts hangUp at the opposite of the expected value, so the check after the call proves
        // DialForSettings wrote it.
        bool hangUp = !c.HangUp;
        EXPECT_EQ(ras.DialForSettings(settings, c.UseThese, hangUp), c.Result) << c.Name;
        EXPECT_EQ(hangUp, c.HangUp) << c.Name;
    }
    // The failed dial left nothing to hang up.
    EXPECT_FALSE(ras.HangUp());
}

TEST(RASManager, EntriesAreTheConnectionsThatDial)
{
    TFakeNmcli nmcli;
    TRASManager ras;
    ASSERT_TRUE(ras.IsAvailable());
    std::vector<TRASEntry> entries;
    ASSERT_TRUE(ras.EnumEntries(entries));
    // Three of the six listed connections count as dial-up, and they keep the order of the
    // connections file.
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].EntryName, "Mobile: China");
    EXPECT_EQ(entries[0].UserName, "cm");
    EXPECT_EQ(entries[0].Password, "cm:pw");
    EXPECT_EQ(entries[1].EntryName, "DSL");
    EXPECT_EQ(entries[1].UserName, "dsl-user");
    EXPECT_EQ(entries[1].Password, "");
    EXPECT_EQ(entries[2].EntryName, "Phone DUN");
    // Only the password is asked for with secrets shown.
    EXPECT_NE(nmcli.Calls().find("-s|-t|-g|gsm.password|connection|show|id|Mobile: China\n"), std::string::npos);
    // The leading newline anchors the match at the start of a line, which proves the username
    // query ran without -s.
    EXPECT_NE(nmcli.Calls().find("\n-t|-g|gsm.username|connection|show|id|Mobile: China\n"), std::string::npos);

    TRASEntry unknown = ras.GetEntryDialParams("Gone");
    EXPECT_EQ(unknown.EntryName, "Gone");
    EXPECT_EQ(unknown.UserName + unknown.Password, "");
    // The script's stderr becomes the error text, without its trailing newline.
    EXPECT_EQ(ras.LastErrorText(), "Error: Gone - no such connection profile.");
}

TEST(RASManager, ConnectedWhenConnectivityIsFull)
{
    TFakeNmcli nmcli;
    TRASManager ras;
    EXPECT_TRUE(ras.IsConnected());
    // Exactly one query, and nothing else run.
    EXPECT_EQ(nmcli.Calls(), "-t|networking|connectivity\n");
    // Every state other than full counts as not connected.
    for (const char* state : {"limited\n", "portal\n", "none\n", "unknown\n"}) {
        nmcli.Set("connectivity", state);
        EXPECT_FALSE(ras.IsConnected()) << state;
    }
}

TEST(RASManager, DialAndHangUp)
{
    TFakeNmcli nmcli;
    TRASManager ras;
    ASSERT_TRUE(ras.Dial({"Mobile: China", "13800", "top secret"}));
    std::string calls = nmcli.Calls();
    // The username given to Dial goes in through a temporary modify, not through the stored
    // profile.
    EXPECT_NE(calls.find("connection|modify|--temporary|id|Mobile: China|gsm.username|13800\n"), std::string::npos);
    std::size_t up = calls.find("connection|up|id|Mobile: China|passwd-file|");
    ASSERT_NE(up, std::string::npos) << calls;
    // The password reached nmcli only in the private file, which is gone afterwards.
    EXPECT_EQ(calls.find("top secret"), std::string::npos);
    // The script recorded the file's mode first (600), then its single field:value line.
    EXPECT_EQ(nmcli.Secrets(), "600\ngsm.password:top secret\n");
    // 43 is the length of "connection|up|id|Mobile: China|passwd-file|" (11+3+3+14+12), so this
    // cuts out the file path up to the end of that log line.
    std::string secretsFile = calls.substr(up + 43, calls.find('\n', up) - up - 43);
    EXPECT_FALSE(fs::exists(secretsFile)) << secretsFile;

    nmcli.ClearCalls();
    EXPECT_TRUE(ras.HangUp());
    // HangUp takes down the connection that was dialed, by its name.
    EXPECT_EQ(nmcli.Calls(), "connection|down|id|Mobile: China\n");
    nmcli.ClearCalls();
    // A second HangUp has nothing left to take down and runs no nmcli at all.
    EXPECT_FALSE(ras.HangUp());
    EXPECT_EQ(nmcli.Calls(), "");

    // The entry's own credentials: nothing changed, no password to hand over.
    ASSERT_TRUE(ras.DialEntry("DSL"));
    calls = nmcli.Calls();
    // DialEntry uses the stored username, still passing it through a temporary modify.
    EXPECT_NE(calls.find("connection|modify|--temporary|id|DSL|pppoe.username|dsl-user\n"), std::string::npos);
    EXPECT_NE(calls.find("connection|up|id|DSL\n"), std::string::npos);
    EXPECT_TRUE(ras.HangUp());

    // An ethernet connection is refused with a named text that carries the connection's name.
    EXPECT_FALSE(ras.Dial({"Wired", "", ""}));
    EXPECT_EQ(ras.LastErrorText(), FormatText(LoadNamedText("DialUpNotADialUpConnection"), {"Wired"}));
    // Each passwd-file line holds one field:value pair, and a password with a line break is
    // refused with its own text.
    EXPECT_FALSE(ras.Dial({"DSL", "", "two\nlines"}));
    EXPECT_EQ(ras.LastErrorText(), LoadNamedText("DialUpPasswordLineBreak"));
}

TEST(RASManager, FailedDialLeavesNothingToHangUp)
{
    TFakeNmcli nmcli;
    nmcli.Set("up-fails", "");
    TRASManager ras;
    TGeneralAccountProperties settings = DialUpSettings();
    settings.OwnDialUpCredentials = true;
    settings.DialUpUserName = "own";
    settings.DialUpPassword = "own-pw";
    bool hangUp = false;
    // The settings ask to dial, so DialForSettings still answers true, with hangUp true, although
    // the activation failed.
    EXPECT_TRUE(ras.DialForSettings(settings, true, hangUp));
    EXPECT_TRUE(hangUp);
    EXPECT_EQ(ras.LastErrorText(), "Error: Connection activation failed: no carrier");
    // The account's own credentials replace the stored ones: the username through modify, the
    // password through the passwd-file.
    EXPECT_NE(nmcli.Calls().find("pppoe.username|own\n"), std::string::npos);
    EXPECT_EQ(nmcli.Secrets(), "600\npppoe.password:own-pw\n");
    nmcli.ClearCalls();
    // Nothing came up, so HangUp makes no call.
    EXPECT_FALSE(ras.HangUp());
    EXPECT_EQ(nmcli.Calls(), "");
}
