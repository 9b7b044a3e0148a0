// quorvix-cli run as a program: init, version and settings.
#include "app/string_table.h"
#include "platform/codec.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Maps every path under the folder to its bytes, or to "<folder>" for entries that are not regular
// files; two equal maps mean that nothing was added, removed or changed.
std::map<std::string, std::string> Snapshot(const std::string& folder)
{
    std::map<std::string, std::string> tree;
    for (const auto& e : fs::recursive_directory_iterator(folder))
        tree[e.path().string()] = e.is_regular_file() ? ReadFileBytes(e.path().string()) : "<folder>";
    return tree;
}

fs::perms Mode(const std::string& path)
{
    // Masking with perms::all keeps only the nine rwx bits, so set-id or sticky bits cannot
    // disturb a comparison.
    return fs::status(path).permissions() & fs::perms::all;
}

// A home that init has not seen: only the empty folder exists.
class CliTest : public ::testing::Test {
protected:
    // Scratch is declared before Home, so it is already built when Home is set to a path inside
    // it; the folder is created empty and init has not run.
    CliTest() : Home(Scratch("home/")) { fs::create_directories(Home); }
    // This is a plain concatenation, so it relies on Home ending in a slash.
    std::string H(const std::string& relative) const { return Home + relative; }
    TRunResult Run(const std::vector<std::string>& args, const std::string& input = "") const
    {
        return RunCli(Home, args, input);
    }

    TTempHome Scratch;
    std::string Home;
};

} // namespace

TEST_F(CliTest, InitCreatesTheFoldersAndPrintsTheHome)
{
    TRunResult r = Run({"init"});
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    // Init prints the home exactly as it was passed, trailing slash included.
    EXPECT_EQ(r.Out, Home + "\n");
    EXPECT_EQ(r.Err, "");
    for (const char* folder : {"Data", "Data/Mail", "Data/Mail/Attachments", "Data/Complaints", "Sounds", "Updates"})
        EXPECT_TRUE(fs::is_directory(H(folder))) << folder;
    EXPECT_EQ(Mode(H("Data")), fs::perms::owner_all); // it holds credentials
    EXPECT_EQ(ReadFileBytes(H("Data/Quorvix.ini")), "[FileInfo]\nVersion=1.0\n");

    // A second init changes nothing.
    const auto before = Snapshot(Home);
    // Running init again must leave every path and every byte the same.
    EXPECT_EQ(Run({"init"}).ExitCode, 0);
    EXPECT_EQ(Snapshot(Home), before);
}

TEST_F(CliTest, InitCreatesAMissingHome)
{
    // Home now points three levels below folders that do not exist; init must create all of them.
    Home = Scratch("not/yet/there/");
    ASSERT_EQ(Run({"init"}).ExitCode, 0);
    EXPECT_TRUE(fs::is_directory(H("Data/Mail/Attachments")));
}

TEST_F(CliTest, InitInstallsTheWaitingModule)
{
    ASSERT_EQ(Run({"init"}).ExitCode, 0);
    // The module files hold plain text, which is enough to show which copy ends up installed.
    WriteFileBytes(H("Filters.so"), "old module");
    WriteFileBytes(H("Updates/Filters.so"), "new module");
    ASSERT_EQ(Run({"init"}).ExitCode, 0);
    EXPECT_EQ(ReadFileBytes(H("Filters.so")), "new module");
    // The waiting copy is moved over the installed one, not copied, so it is gone afterwards.
    EXPECT_FALSE(fs::exists(H("Updates/Filters.so")));

    // Without a waiting copy the installed module stays as it is.
    ASSERT_EQ(Run({"init"}).ExitCode, 0);
    EXPECT_EQ(ReadFileBytes(H("Filters.so")), "new module");

    // A first install, when the home has no module yet.
    fs::remove(H("Filters.so"));
    WriteFileBytes(H("Updates/Filters.so"), "first module");
    ASSERT_EQ(Run({"init"}).ExitCode, 0);
    EXPECT_EQ(ReadFileBytes(H("Filters.so")), "first module");
    EXPECT_FALSE(fs::exists(H("Updates/Filters.so")));
}

TEST_F(CliTest, VersionPrintsTheProgramLineFirst)
{
    TRunResult r = Run({"version"});
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_EQ(r.Out.substr(0, r.Out.find('\n') + 1), "Quorvix\t1.00\n");
}

// Every command sets up a home that never saw init, as the window does, and runs on
// it; none waits for files in folders that are not there.
TEST_F(CliTest, CommandsWorkOnAHomeNeverSetUp)
{
    const std::vector<std::vector<std::string>> commands = {
        {"account", "add", "--name", "Work", "--host", "pop.example.com", "--user", "me"},
        {"friends", "add", "friend@example.com"},
        {"filters", "add", "--type", "1", "--condition", "1", "--value", "offer", "--action", "2"},
        {"countries", "block", "cn"},
        {"settings", "set", "ShowHints", "0"},
        {"password", "set"},
        {"messages", "list"},
        {"account", "list"},
        {"filters", "list"},
        {"version"},
    };
    for (std::size_t i = 0; i < commands.size(); ++i) {
        const auto& args = commands[i];
        std::string line;
        for (const auto& a : args)
            line += a + " ";
        // Each command gets its own fresh home, so none of them sees files left by the command
        // before it.
        Home = Scratch("fresh" + std::to_string(i) + "/");
        // Running under timeout with a 60 second limit makes a hang show up as exit code 124
        // instead of stalling the test.
        std::vector<std::string> all = {"60", QUORVIX_CLI, "--home", Home};
        all.insert(all.end(), args.begin(), args.end());
        TRunResult r = RunProgram("/usr/bin/timeout", all); // 124 when it hangs
        EXPECT_EQ(r.ExitCode, 0) << line << r.Err;
        EXPECT_EQ(r.Err, "") << line;
        // Whatever the command, these files must exist afterwards, just as init would have left
        // them.
        for (const char* file : {"Data/Quorvix.ini", "Data/Accounts.dat", "Data/HtmlFormatMail.txt", "Data/Countries.dat",
                                 "Data/Complaints/Standard user complaint.txt", "Data/Mail/Attachments"})
            EXPECT_TRUE(fs::exists(H(file))) << line << file;
    }
}

// A home whose files cannot be written fails at once, naming the file and the reason.
TEST_F(CliTest, AnUnusableHomeFailsAtOnceWithTheReason)
{
    // A plain file stands where a folder must be, so no path below it can be created.
    WriteFileBytes(H("plain"), "a file, not a folder");
    const std::string home = H("plain/home/");
    for (const std::vector<std::string>& args : {std::vector<std::string>{"init"},
                                                 std::vector<std::string>{"account", "list"}}) {
        std::vector<std::string> all = {"60", QUORVIX_CLI, "--home", home};
        all.insert(all.end(), args.begin(), args.end());
        TRunResult r = RunProgram("/usr/bin/timeout", all);
        // Exit code 1, as opposed to 2 for refused input; the expected error text names the
        // Accounts.dat path under this home.
        EXPECT_EQ(r.ExitCode, 1) << args[0];
        EXPECT_EQ(r.Out, "") << args[0];
        EXPECT_EQ(r.Err, "无法打开文件 " + home + "Data/Accounts.dat：路径中有一部分不是文件夹\n") << args[0];
    }
}

TEST_F(CliTest, AHomeOpenToOthersIsMadePrivateAndAModuleOthersCanWriteIsNotLoaded)
{
    // As made under umask 000.
    fs::create_directories(H("Data"));
    // Both folders are opened to everyone, as if created under umask 000.
    fs::permissions(Home, fs::perms::all);
    fs::permissions(H("Data"), fs::perms::all);
    ASSERT_EQ(Run({"init"}).ExitCode, 0);
    // Init narrows both folders to owner-only access.
    EXPECT_EQ(Mode(Home), fs::perms::owner_all);
    EXPECT_EQ(Mode(H("Data")), fs::perms::owner_all);

    if (!fs::exists(H("Filters.so")))
        GTEST_SKIP() << "built without the rule module";
    // Returns what follows "Filters" and a tab on the version output; if no such line exists it
    // returns the whole output, so a failing check shows it.
    auto moduleLine = [&] {
        std::smatch m;
        const std::string out = Run({"version"}).Out;
        return std::regex_search(out, m, std::regex("Filters\t([^\n]*)\n")) ? m[1].str() : out;
    };
    EXPECT_NE(moduleLine(), "none");
    // Write access for others is enough to stop the module from loading.
    fs::permissions(H("Filters.so"), fs::perms::others_write, fs::perm_options::add);
    EXPECT_EQ(moduleLine(), "none");
    // Others' write access is removed first, so the next check shows that group write access alone
    // also stops the module from loading.
    fs::permissions(H("Filters.so"), fs::perms::others_write, fs::perm_options::remove);
    fs::permissions(H("Filters.so"), fs::perms::group_write, fs::perm_options::add);
    EXPECT_EQ(moduleLine(), "none");
}

TEST_F(CliTest, MailProxyPasswordIsStoredScrambled)
{
    ASSERT_EQ(Run({"init"}).ExitCode, 0);
    // The value comes from standard input; the trailing newline ends it.
    TRunResult set = Run({"settings", "set", "MailProxyPassword", "--stdin"}, "secret\n");
    ASSERT_EQ(set.ExitCode, 0) << set.Err;
    // No keyring answers in the tests: the password goes into the file, and that is said.
    EXPECT_EQ(set.Out + set.Err, CodePageToUtf8(LoadNamedText("PasswordsNoKeyring")) + "\n");

    const std::string ini = ReadFileBytes(H("Data/Quorvix.ini"));
    std::smatch m;
    // The regex also requires that MailProxyPassword is the first key right after the [Proxy]
    // header.
    ASSERT_TRUE(std::regex_search(ini, m, std::regex("\\[Proxy\\]\nMailProxyPassword=([^\n]*)\n"))) << ini;
    // The stored form must be one or more pairs of upper-case hex digits followed by "00".
    EXPECT_TRUE(std::regex_match(m[1].str(), std::regex("([0-9A-F]{2})+00"))) << m[1];
    EXPECT_EQ(ini.find("secret"), std::string::npos);
    // The settings file is left readable and writable by its owner only.
    EXPECT_EQ(Mode(H("Data/Quorvix.ini")), fs::perms::owner_read | fs::perms::owner_write);

    // Never printed: every password key says only whether it holds one.
    ASSERT_EQ(Run({"settings", "set", "ProxyPassword", "--stdin"}, "other secret\n").ExitCode, 0);
    // For each password key: get shows eight stars while a value is held; an empty line on
    // standard input clears the key, and get then prints an empty line.
    for (const char* key : {"MailProxyPassword", "ProxyPassword"}) {
        TRunResult get = Run({"settings", "get", key});
        EXPECT_EQ(get.ExitCode, 0) << key;
        EXPECT_EQ(get.Out + get.Err, "********\n") << key;
        ASSERT_EQ(Run({"settings", "set", key, "--stdin"}, "\n").ExitCode, 0);
        EXPECT_EQ(Run({"settings", "get", key}).Out, "\n") << key;
    }

    // Chinese text goes in and comes out as UTF-8.
    ASSERT_EQ(Run({"settings", "set", "ProxyUsername", "用户"}).ExitCode, 0);
    EXPECT_EQ(Run({"settings", "get", "ProxyUsername"}).Out, "用户\n");
}

TEST_F(CliTest, GetPrintsDefaultsAndStoredValues)
{
    ASSERT_EQ(Run({"init"}).ExitCode, 0);
    struct Case {
        std::vector<std::string> Args;
        const char* Out;
    };
    // These are the defaults right after init; family keys take an index, so
    // MessageViewColSortDirection gives 1 for index 7 but 0 for index 6, and an unset
    // SpecifiedTime prints an empty line.
    const Case cases[] = {
        {{"ShowHints"}, "1\n"},
        {{"Suspend"}, "0\n"},
        {{"MailProxyPort"}, "1080\n"},
        {{"PreviewPaneHeight"}, "0.5\n"},
        {{"MessageViewColSortDirection", "7"}, "1\n"},
        {{"MessageViewColSortDirection", "6"}, "0\n"},
        {{"SpecifiedTime", "1"}, "\n"},
        {{"DefaultLookInConditionExtInfo"}, "164\n"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"settings", "get"};
        args.insert(args.end(), c.Args.begin(), c.Args.end());
        TRunResult r = Run(args);
        EXPECT_EQ(r.ExitCode, 0) << c.Args[0] << ": " << r.Err;
        EXPECT_EQ(r.Out, c.Out) << c.Args[0];
    }

    ASSERT_EQ(Run({"settings", "set", "ShowHints", "0"}).ExitCode, 0);
    // "08:00" is stored and read back as "08:00:00".
    ASSERT_EQ(Run({"settings", "set", "SpecifiedTime", "1", "08:00"}).ExitCode, 0);
    ASSERT_EQ(Run({"settings", "set", "MainFormLeft", "-20"}).ExitCode, 0);
    EXPECT_EQ(Run({"settings", "get", "ShowHints"}).Out, "0\n");
    EXPECT_EQ(Run({"settings", "get", "SpecifiedTime", "1"}).Out, "08:00:00\n");
    EXPECT_EQ(Run({"settings", "get", "MainFormLeft"}).Out, "-20\n");
}

TEST_F(CliTest, RefusedInputLeavesTheFilesAlone)
{
    ASSERT_EQ(Run({"init"}).ExitCode, 0);
    ASSERT_EQ(Run({"settings", "set", "IntervalMinutes", "15"}).ExitCode, 0);
    const auto before = Snapshot(Home);
    // Each entry is one command that must be refused as a whole.
    const std::vector<std::vector<std::string>> refused = {
        {"settings", "set", "NoSuchKey", "1"},
        {"settings", "get", "NoSuchKey"},
        {"settings", "set", "IntervalMinutes", "ten"},
        {"settings", "set", "ShowHints", "maybe"},
        {"settings", "set", "SpecifiedTime", "1", "25:00"},
        {"settings", "set", "SpecifiedTime", "08:00"},             // a family needs its index
        {"settings", "get", "ShowHints", "2"},                     // a plain key takes none
        {"settings", "set", "DefaultLookInConditionExtInfo", "1"}, // read only
        {"settings", "set", "ProxyServer", "host\n[Service]\nScrambleKey=5"},
        {"settings", "set", "ShowHints"},
        {"settings", "frob", "ShowHints"},
        {"settings", "set", "--force", "ShowHints", "1"},
        // The password keys take their value from standard input only.
        {"settings", "set", "MailProxyPassword", "secret"},
        {"settings", "set", "ProxyPassword", "secret"},
        {"settings", "set", "ShowHints", "1", "--stdin"},
        {"no-such-command"},
        {"init", "extra"},
    };
    for (const auto& args : refused) {
        TRunResult r = Run(args);
        std::string line;
        for (const auto& a : args)
            line += a + " ";
        EXPECT_EQ(r.ExitCode, 2) << line;
        EXPECT_EQ(r.Out, "") << line;
        // The error must be exactly one non-empty line ending in a newline.
        EXPECT_TRUE(std::regex_match(r.Err, std::regex("[^\n]+\n"))) << line << ": " << r.Err; // one line
        // A refused command must leave every file in the home as it was.
        EXPECT_EQ(Snapshot(Home), before) << line;
    }
    EXPECT_EQ(Run({"settings", "get", "IntervalMinutes"}).Out, "15\n");
}
