// quorvix-cli run as a program: account and password commands.
#include "app/global_names.h"
#include "app/string_table.h"
#include "platform/codec.h"
#include "storage/accounts_file.h"
#include "storage/program_password.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

namespace fs = std::filesystem;

namespace {

// Joins the arguments for failure messages, each one followed by a space.
std::string Joined(const std::vector<std::string>& args)
{
    std::string line;
    for (const auto& a : args)
        line += a + " ";
    return line;
}

// A home set up by init; the test reads its files in-process as well.
class AccountCommandTest : public ::testing::Test {
protected:
    // Every test starts from a home that init has set up; the assertion stops the test if init
    // fails.
    void SetUp() override { ASSERT_EQ(Run({"init"}).ExitCode, 0); }
    // Runs the command-line program in the temporary home, with input as its standard input.
    TRunResult Run(const std::vector<std::string>& args, const std::string& input = "") const
    {
        return RunCli(Home.Folder(), args, input);
    }
    // The shortest add: name, host and user, with everything else left to the defaults.
    TRunResult Add(const std::string& name, const std::string& host, const std::string& user) const
    {
        return Run({"account", "add", "--name", name, "--host", host, "--user", user});
    }

    TTempHome Home;
};

} // namespace

TEST_F(AccountCommandTest, InitCreatesAPrivateAccountsFile)
{
    EXPECT_EQ(ReadFileBytes(AccountsFilePath()).size(), 61u);
    // Masking with perms::all drops everything outside the permission bits, and only owner read
    // and write may remain.
    EXPECT_EQ(fs::status(AccountsFilePath()).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    // With no accounts, list prints nothing at all.
    EXPECT_EQ(Run({"account", "list"}).Out, "") << "no accounts yet";
}

TEST_F(AccountCommandTest, AddTakesEveryFlagAndListShowsTheAccounts)
{
    const std::vector<std::string> args = {
        "account", "add", "--name", "Work", "--host", "pop.example.com", "--user", "bob", "--port", "995",
        "--password-stdin", "--apop", "--tls", "--email", "bob@example.com", "--real-name", "鲍勃", "--read-mode",
        "1", "--lines", "40", "--max-kb", "64", "--timeout", "120", "--smtp-host", "smtp.example.com",
        "--smtp-port", "465", "--no-smtp-auth", "--smtp-user", "bob-smtp", "--smtp-password-stdin", "--smtp-tls",
        "--inactive"};
    // Two stdin lines feed the two -stdin flags in order. The first ends in \r\n, yet the stored
    // password is "pop secret", so the carriage return is dropped as well.
    TRunResult r = Run(args, "pop secret\r\nsmtp secret\n");
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    // add prints the new account's id.
    EXPECT_EQ(r.Out, "1\n");
    // Said once: no keyring answers in the tests, so the passwords go into the file.
    EXPECT_EQ(r.Err, CodePageToUtf8(LoadNamedText("PasswordsNoKeyring")) + "\n");

    TAccountRecord a;
    {
        TAccountsFile f;
        ASSERT_TRUE(f.FindById(a, 1));
    }
    EXPECT_EQ(a.AccountName, "Work");
    EXPECT_EQ(a.IncomingHost, "pop.example.com");
    EXPECT_EQ(a.IncomingUserName, "bob");
    EXPECT_EQ(a.IncomingPort, 995);
    EXPECT_EQ(a.IncomingPassword, "pop secret");
    EXPECT_TRUE(a.IncomingUseSecurePasswordAuth);
    EXPECT_TRUE(a.IncomingSecureConnection);
    EXPECT_EQ(a.EmailAddress, "bob@example.com");
    // Arguments arrive as UTF-8 and are stored in the code page.
    EXPECT_EQ(a.RealName, Utf8ToCodePage("鲍勃"));
    EXPECT_EQ(a.General.ReadMode, 1);
    EXPECT_EQ(a.General.Lines, 40);
    EXPECT_EQ(a.General.RetrieveAllInfoMaxKB, 64);
    EXPECT_EQ(a.General.Timeout, 120);
    EXPECT_EQ(a.OutgoingHost, "smtp.example.com");
    EXPECT_EQ(a.OutgoingPort, 465);
    // --no-smtp-auth stores 0; the minimal form below stores 1.
    EXPECT_EQ(a.OutgoingServerRequiresAuthentication, 0);
    EXPECT_FALSE(a.OutgoingSameAsIncoming);
    EXPECT_EQ(a.OutgoingUserName, "bob-smtp");
    EXPECT_EQ(a.OutgoingPassword, "smtp secret");
    EXPECT_TRUE(a.OutgoingSecureConnection);
    EXPECT_FALSE(a.Active);
    // No flag sets the sound file, so this value shows that the rest of the record was filled from
    // the default properties.
    EXPECT_EQ(a.General.Events[NewMailEvent].SoundFile, "New mail 1.wav") << "from the default properties";

    // The minimal form takes the defaults.
    ASSERT_EQ(Add("工作", "pop.example.com", "alice").Out, "2\n");
    {
        TAccountsFile f;
        ASSERT_TRUE(f.FindById(a, 2));
    }
    EXPECT_TRUE(a.Active);
    // The defaults: port 110, timeout 60, 100 lines, active, and SMTP the same as incoming with
    // authentication.
    EXPECT_EQ(a.IncomingPort, 110);
    EXPECT_EQ(a.IncomingPassword, "");
    EXPECT_TRUE(a.OutgoingSameAsIncoming);
    EXPECT_EQ(a.OutgoingServerRequiresAuthentication, 1);
    EXPECT_EQ(a.General.Timeout, 60);
    EXPECT_EQ(a.General.Lines, 100);

    TRunResult list = Run({"account", "list"});
    EXPECT_EQ(list.ExitCode, 0);
    // The columns are id, name, host, port, user, email and the active flag as 0 or 1, separated
    // by tabs. The name is printed back in UTF-8, and an unset email leaves an empty column.
    EXPECT_EQ(list.Out, "1\tWork\tpop.example.com\t995\tbob\tbob@example.com\t0\n"
                        "2\t工作\tpop.example.com\t110\talice\t\t1\n");

    // Passwords appear nowhere, neither printed nor in the clear in a file.
    for (const std::string& text : {r.Out + r.Err + list.Out + list.Err, ReadFileBytes(AccountsFilePath())}) {
        EXPECT_EQ(text.find("pop secret"), std::string::npos);
        EXPECT_EQ(text.find("smtp secret"), std::string::npos);
    }
}

TEST_F(AccountCommandTest, SetActiveAndRemoveFindTheAccountWithoutRegardToCase)
{
    ASSERT_EQ(Add("Work", "pop.example.com", "bob").ExitCode, 0);
    ASSERT_EQ(Add("Home", "pop.example.com", "alice").ExitCode, 0);
    // Lookup by name ignores case: "work" finds Work, and off clears its active flag.
    EXPECT_EQ(Run({"account", "set-active", "work", "off"}).ExitCode, 0);
    EXPECT_EQ(Run({"account", "list"}).Out, "1\tWork\tpop.example.com\t110\tbob\t\t0\n"
                                            "2\tHome\tpop.example.com\t110\talice\t\t1\n");
    EXPECT_EQ(Run({"account", "set-active", "WORK", "on"}).ExitCode, 0);

    WriteFileBytes(InboxFilePath(2), "inbox of Home");
    // remove finds Home by "HOME", prints nothing on success, and deletes the inbox file written
    // for id 2.
    TRunResult r = Run({"account", "remove", "HOME"});
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_EQ(r.Out + r.Err, "");
    EXPECT_FALSE(fs::exists(InboxFilePath(2))) << "the account's data goes with it";
    // Work keeps its id 1 after the removal.
    EXPECT_EQ(Run({"account", "list"}).Out, "1\tWork\tpop.example.com\t110\tbob\t\t1\n");
}

TEST_F(AccountCommandTest, DuplicatesAreRefusedLeavingTheFilesAsTheyWere)
{
    ASSERT_EQ(Add("Work", "pop.example.com", "bob").ExitCode, 0);
    // A snapshot of the whole home, to show that a refused add writes nothing.
    const auto before = SnapshotFolder(Home.Folder());
    struct Case {
        std::vector<std::string> Args;
        std::string Err;
    };
    // The first case matches the existing name except for case; the second matches host and user
    // except for case. Each expected text is formatted with the values as typed, not as stored.
    const Case cases[] = {
        {{"--name", "WORK", "--host", "pop.other.com", "--user", "carol"},
         FormatText(LoadMessageText(1009), {"WORK"})},
        {{"--name", "Play", "--host", "POP.example.com", "--user", "Bob"},
         FormatText(LoadMessageText(1104), {"POP.example.com", "Bob"})},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"account", "add"};
        args.insert(args.end(), c.Args.begin(), c.Args.end());
        TRunResult r = Run(args);
        // A refusal exits with 2 and writes the message, converted from the code page to UTF-8, on
        // stderr as one line.
        EXPECT_EQ(r.ExitCode, 2) << Joined(args);
        EXPECT_EQ(r.Out, "");
        EXPECT_EQ(r.Err, CodePageToUtf8(c.Err) + "\n");
        EXPECT_EQ(SnapshotFolder(Home.Folder()), before) << Joined(args);
    }
}

TEST_F(AccountCommandTest, RefusedInputLeavesTheFilesAlone)
{
    ASSERT_EQ(Add("Work", "pop.example.com", "bob").ExitCode, 0);
    const auto before = SnapshotFolder(Home.Folder());
    const std::vector<std::string> add = {"account", "add", "--host", "h", "--user", "u"};
    // Every add built here already has host and user, so only the added flags decide the outcome.
    auto addWith = [&](std::vector<std::string> more) {
        std::vector<std::string> args = add;
        args.insert(args.end(), more.begin(), more.end());
        return args;
    };
    // Each of these must be refused: an unknown or missing subcommand, an extra positional
    // argument, an empty or 256-byte name, a port of 0, of 65536 or with trailing letters, read
    // mode 4, negative lines, a zero timeout, a password on the command line, clashing flags, an
    // SMTP password without an SMTP user, a 192-byte email, an unknown flag, an unknown account,
    // and an on/off word other than on or off.
    const std::vector<std::vector<std::string>> refused = {
        {"account"},
        {"account", "frob"},
        {"account", "list", "extra"},
        addWith({}), // no name
        addWith({"--name", ""}),
        addWith({"--name", std::string(256, 'n')}),
        addWith({"--name", "n", "--port", "0"}),
        addWith({"--name", "n", "--port", "110x"}),
        addWith({"--name", "n", "--smtp-port", "65536"}),
        addWith({"--name", "n", "--read-mode", "4"}),
        addWith({"--name", "n", "--lines", "-1"}),
        addWith({"--name", "n", "--timeout", "0"}),
        // No password on the command line, where every local user can read it.
        addWith({"--name", "n", "--password", "x"}),
        addWith({"--name", "n", "--password", "x", "--password-stdin"}),
        addWith({"--name", "n", "--smtp-auth", "--no-smtp-auth"}),
        addWith({"--name", "n", "--smtp-password-stdin"}), // needs --smtp-user
        addWith({"--name", "n", "--email", std::string(192, 'e')}),
        addWith({"--name", "n", "--frob"}),
        addWith({"--name", "n", "extra"}),
        {"account", "remove", "nobody"},
        {"account", "remove"},
        {"account", "set-active", "Work", "yes"},
        {"account", "set-active", "nobody", "on"},
        {"password", "set", "extra"},
        {"password"},
    };
    for (const auto& args : refused) {
        TRunResult r = Run(args);
        EXPECT_EQ(r.ExitCode, 2) << Joined(args);
        EXPECT_EQ(r.Out, "") << Joined(args);
        // The error must be exactly one non-empty line, ending in a newline.
        EXPECT_TRUE(std::regex_match(r.Err, std::regex("[^\n]+\n"))) << Joined(args) << ": " << r.Err;
        EXPECT_EQ(SnapshotFolder(Home.Folder()), before) << Joined(args);
    }
    // The empty name, host and user are reported with the program's own texts.
    EXPECT_EQ(Run(addWith({"--name", ""})).Err, CodePageToUtf8(LoadMessageText(1008)) + "\n");
    EXPECT_EQ(Run({"account", "add", "--name", "n", "--user", "u"}).Err,
              CodePageToUtf8(LoadMessageText(1010)) + "\n");
    EXPECT_EQ(Run({"account", "add", "--name", "n", "--host", "h"}).Err,
              CodePageToUtf8(LoadMessageText(1011)) + "\n");
    // A password that does not fit is not echoed in the error.
    TRunResult r = Run(addWith({"--name", "n", "--password-stdin"}), std::string(64, 'q') + "\n");
    EXPECT_EQ(r.ExitCode, 2);
    EXPECT_EQ(r.Err.find("qqqq"), std::string::npos);
}

TEST_F(AccountCommandTest, PasswordSetStoresAndRemovesTheStartUpPassword)
{
    // The new password is read as one line from stdin, and the run prints nothing.
    TRunResult r = Run({"password", "set"}, "开门 sesame\n");
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_EQ(r.Out + r.Err, "");
    // Stored in the code page, not as the UTF-8 that was typed.
    EXPECT_EQ(TProgramPassword().Get(), Utf8ToCodePage("开门 sesame"));
    // The plain text must not appear in the accounts file.
    EXPECT_EQ(ReadFileBytes(AccountsFilePath()).find("sesame"), std::string::npos) << "scrambled";

    const auto before = SnapshotFolder(Home.Folder());
    // A 32-byte line is refused, and none of it appears in the error.
    r = Run({"password", "set"}, std::string(32, 'x') + "\n");
    EXPECT_EQ(r.ExitCode, 2) << "longer than the 31 bytes the field holds";
    EXPECT_EQ(r.Err.find("xxxx"), std::string::npos);
    // The refused password left the stored one and every file untouched.
    EXPECT_EQ(SnapshotFolder(Home.Folder()), before);

    // An empty line removes the password.
    ASSERT_EQ(Run({"password", "set"}, "\n").ExitCode, 0);
    EXPECT_EQ(TProgramPassword().Get(), "") << "an empty line removes it";
}

// The password lives in the accounts file's header: a removed file is laid down again
// before the command runs, so the password is not lost.
TEST_F(AccountCommandTest, PasswordSetOnAHomeWithoutAccountsFile)
{
    // Removed after SetUp's init, so only the command itself can lay the file down again.
    fs::remove(AccountsFilePath());
    TRunResult r = Run({"password", "set"}, "secret\n");
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_EQ(r.Out + r.Err, "");
    EXPECT_EQ(TProgramPassword().Get(), "secret");
}
