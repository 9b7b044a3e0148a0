// quorvix-cli run as a program: messages list, and the marker list init installs.
#include "app/global_names.h"
#include "app/shipped_resource.h"
#include "app/utilities.h"
#include "platform/codec.h"
#include "platform/instance_lock.h"
#include "storage/inbox_file.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

class MessagesCommandTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(Run({"init"}).ExitCode, 0); }
    TRunResult Run(const std::vector<std::string>& args) const { return RunCli(Home.Folder(), args); }
    // Creates an account with host pop.<name> and returns its id. std::stoi parses the leading
    // number of the command's output.
    std::int32_t Add(const std::string& name) const
    {
        TRunResult r = Run({"account", "add", "--name", name, "--host", "pop." + name, "--user", "u"});
        EXPECT_EQ(r.ExitCode, 0) << r.Err;
        return std::stoi(r.Out);
    }

    TTempHome Home;
};

// Builds a stored message for a folder. The UTF-8 header is converted to the code page. Every
// record gets the same flags, a size of 2048, the date 2024-06-10 09:05:59 and the same rule
// description.
TMessageRecord Message(std::uint8_t folder, const std::string& uidl, const std::string& utf8Header)
{
    TMessageRecord m;
    m.Status = folder;
    m.SetUidl(uidl);
    m.SetHeaderText(Utf8ToCodePage(utf8Header));
    m.Flags = kSpamFlag | kComplaintSentFlag;
    m.Size = 2048;
    TDateTime date, time;
    TryEncodeDate(2024, 6, 10, date);
    TryEncodeTime(9, 5, 59, 0, time);
    m.DateSent = date + time;
    m.SetRuleDescription(Utf8ToCodePage("主题包含 发票"));
    return m;
}

} // namespace

TEST_F(MessagesCommandTest, ListsTheColumnsOfEveryStoredMessage)
{
    const std::int32_t first = Add("first");
    const std::int32_t second = Add("second");
    std::int64_t a, b, c;
    {
        TInboxFile inbox(first);
        TMessageRecord m = Message(kInboxFolder, "UID-a", "From: Ann <ann@example.com>\r\nSubject: 你好\r\n\tworld");
        inbox.Append(m);
        // Append sets Position, and the listing prints it in the second column.
        a = m.Position;
        // The header has two From lines and a tab inside the subject.
        m = Message(kKilledFolder, "UID-b", "From: x@example.com\r\nFrom: y@example.com\r\nSubject: a\tb");
        m.ReadMark = true;
        // The empty date is listed as 0001-01-01 00:00.
        m.DateSent = kEmptyDate;
        inbox.Append(m);
        b = m.Position;
        TInboxFile other(second);
        m = Message(kDeletedFolder, "UID-c", "Subject: c");
        // A NaN date leaves the date column empty.
        m.DateSent = std::nan("");
        other.Append(m);
        c = m.Position;
    }
    // The columns are: account id, position, folder (0 inbox, 2 killed, 1 deleted), flags, read
    // mark, UIDL, sender, subject, size, date to the minute, and rule. The folded subject line
    // joins with a blank, a tab becomes a blank, and two senders are joined by two blanks.
    const std::string lineA = std::to_string(first) + "\t" + std::to_string(a)
                            + "\t0\t12\t0\tUID-a\tAnn <ann@example.com>\t你好 world\t2048\t2024-06-10 09:05\t主题包含 发票\n";
    const std::string lineB = std::to_string(first) + "\t" + std::to_string(b)
                            + "\t2\t12\t1\tUID-b\tx@example.com  y@example.com\ta b\t2048\t0001-01-01 00:00\t主题包含 发票\n";
    const std::string lineC = std::to_string(second) + "\t" + std::to_string(c)
                            + "\t1\t12\t0\tUID-c\t\tc\t2048\t\t主题包含 发票\n";

    struct TCase {
        std::vector<std::string> Args;
        std::string Out;
    };
    // The account name is matched without regard to case. Filters can be combined, and a
    // combination with no match gives empty output with exit code 0.
    const TCase cases[] = {
        {{"messages", "list"}, lineA + lineB + lineC},
        {{"messages", "list", "--account", "FIRST"}, lineA + lineB},
        {{"messages", "list", "--folder", "killed"}, lineB},
        {{"messages", "list", "--account", "second", "--folder", "inbox"}, ""},
    };
    for (const TCase& t : cases) {
        TRunResult r = Run(t.Args);
        EXPECT_EQ(r.ExitCode, 0) << r.Err;
        EXPECT_EQ(r.Out, t.Out) << t.Args.size();
    }
}

TEST_F(MessagesCommandTest, RefusesUnknownAccountsAndFolders)
{
    Add("only");
    // Unknown accounts, folders and options are refused, and so are a missing or unknown
    // subcommand.
    const std::vector<std::string> refused[] = {
        {"messages", "list", "--account", "nobody"},
        {"messages", "list", "--folder", "trash"},
        {"messages", "list", "--bogus"},
        {"messages", "show"},
        {"messages"},
    };
    for (const auto& args : refused) {
        TRunResult r = Run(args);
        EXPECT_EQ(r.ExitCode, 2) << args.back();
        EXPECT_EQ(r.Out, "");
        EXPECT_NE(r.Err, "");
    }
    // One account with no messages still lists successfully, with nothing printed.
    TRunResult r = Run({"messages", "list"});
    EXPECT_EQ(r.ExitCode, 0) << "an account without messages";
    EXPECT_EQ(r.Out, "");
    EXPECT_FALSE(FileExists(InboxFilePath(1))) << "listing creates no inbox file";
}

TEST_F(MessagesCommandTest, InitInstallsTheHtmlMarkersOnce)
{
    // init installs the shipped HTML marker list byte for byte. A second init keeps a list the
    // user has changed.
    const std::string path = DataFilePath(kHtmlFormatFileName);
    EXPECT_EQ(ReadFileBytes(path), std::string(ShippedResource(kHtmlFormatFileName)));
    WriteFileBytes(path, "<mine\n");
    ASSERT_EQ(Run({"init"}).ExitCode, 0);
    EXPECT_EQ(ReadFileBytes(path), "<mine\n") << "the user's list is kept";
}

// While a check or the window holds the home (and has the inbox open), the lists are
// read without a write to any file; a command that writes is refused.
TEST_F(MessagesCommandTest, ListsRunWhileAnotherProcessHoldsTheHomeAndWriteNothing)
{
    // The rule and the friend are added before the lock is taken, because afterwards commands that
    // write are refused.
    const std::int32_t id = Add("first");
    ASSERT_EQ(Run({"filters", "add", "--type", "4", "--field", "From", "--condition", "1", "--value", "a@example.com",
                   "--action", "3"}).ExitCode,
              0);
    ASSERT_EQ(Run({"friends", "add", "bob@example.com"}).ExitCode, 0);
    // The lock taken in this test process stands for another process that holds the home.
    TInstanceLock lock;
    ASSERT_TRUE(lock.Acquire(Home.Folder()));
    TInboxFile held(id); // open, so not closed cleanly: a writer would rebuild it
    TMessageRecord m = Message(kInboxFolder, "UID-a", "Subject: a");
    held.Append(m);
    // The snapshot is taken after the append, so it includes the open inbox as it stands.
    const auto before = SnapshotFolder(Home.Folder());

    TRunResult messages = Run({"messages", "list"});
    EXPECT_EQ(messages.ExitCode, 0) << messages.Err;
    EXPECT_NE(messages.Out.find("\tUID-a\t"), std::string::npos) << messages.Out;
    TRunResult accounts = Run({"account", "list"});
    EXPECT_EQ(accounts.ExitCode, 0) << accounts.Err;
    EXPECT_EQ(accounts.Out.rfind(std::to_string(id) + "\tfirst\t", 0), 0u) << accounts.Out;
    TTempHome outside;
    const std::string message = outside("held.eml");
    WriteFileBytes(message, "From: a@example.com\r\nSubject: hello\r\n\r\nbody\r\n");
    // Every read-only command must succeed and print something while the lock is held.
    for (const std::vector<std::string>& readOnly :
         {std::vector<std::string>{"filters", "list"}, {"classify", message}, {"version"},
          {"settings", "get", "IntervalMinutes"}, {"friends", "list"}, {"countries", "list"}}) {
        TRunResult run = Run(readOnly);
        EXPECT_EQ(run.ExitCode, 0) << readOnly[0] << ": " << run.Err;
        EXPECT_NE(run.Out, "") << readOnly[0];
    }
    // Exporting writes only outside the home, so it is allowed under the lock.
    TRunResult exported = Run({"filters", "export", outside("rules.bak")});
    EXPECT_EQ(exported.ExitCode, 0) << exported.Err;
    EXPECT_NE(ReadFileBytes(outside("rules.bak")).find("a@example.com"), std::string::npos);
    // No read-only command and no export changed any file in the home.
    EXPECT_EQ(SnapshotFolder(Home.Folder()), before);

    // A command that would write is refused with exit code 3, which differs from the usage code 2,
    // and the home remains unchanged.
    EXPECT_EQ(Run({"filters", "add", "--type", "4", "--field", "From", "--condition", "1", "--value", "x",
                   "--action", "3"}).ExitCode,
              3);
    EXPECT_EQ(SnapshotFolder(Home.Folder()), before);
}
