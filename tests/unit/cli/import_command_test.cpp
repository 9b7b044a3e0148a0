// quorvix-cli run as a program: import accounts and import friends.
#include "app/global_names.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

namespace {

// A Thunderbird profile kept in the test data tree, read in place by the --from thunderbird
// import.
const std::string kThunderbird = std::string(QUORVIX_TEST_DATA) + "/import/thunderbird";

class ImportCommandTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(Run({"init"}).ExitCode, 0); }
    TRunResult Run(const std::vector<std::string>& args) const { return RunCli(Home.Folder(), args); }

    TTempHome Home;
};

// A registry export with two accounts. The Work account has a skip flag and a port of 0x3e3, which
// is the 995 the import reports. The Home account has an empty SMTP address, and the expected
// output never reports it as found.
const char kRegistry[] =
    "Windows Registry Editor Version 5.00\r\n\r\n"
    "[HKEY_CURRENT_USER\\Software\\Microsoft\\Internet Account Manager\\Accounts\\00000001]\r\n"
    "\"Account Name\"=\"Work\"\r\n\"POP3 Server\"=\"pop.example.com\"\r\n\"POP3 User Name\"=\"bob\"\r\n"
    "\"SMTP Email Address\"=\"bob@example.com\"\r\n\"POP3 Skip Account\"=dword:00000001\r\n"
    "\"POP3 Port\"=dword:000003e3\r\n\r\n"
    "[HKEY_CURRENT_USER\\Software\\Microsoft\\Internet Account Manager\\Accounts\\00000002]\r\n"
    "\"Account Name\"=\"Home\"\r\n\"POP3 Server\"=\"pop.home.example\"\r\n\"POP3 User Name\"=\"ann\"\r\n"
    "\"SMTP Email Address\"=\"\"\r\n";

} // namespace

// The home's Data/Registry.reg by default; a second run finds nothing new.
TEST_F(ImportCommandTest, AccountsFromTheRegistryFile)
{
    // With no registry file in the home yet, import accounts still succeeds and prints only its
    // nothing-found line.
    TRunResult none = Run({"import", "accounts"});
    EXPECT_EQ(none.ExitCode, 0);
    EXPECT_EQ(none.Out, "=\t没有找到需要导入的邮件帐户！\n");

    WriteFileBytes(DataFilePath(kRegistryFileName), kRegistry);
    // --from registry reads the home's Data registry file, and the first account added gets id 1.
    TRunResult first = Run({"import", "accounts", "--from", "registry"});
    EXPECT_EQ(first.ExitCode, 0) << first.Err;
    EXPECT_EQ(first.Out, "found\tWork\tpop.example.com\t995\tbob\tbob@example.com\t0\nadded\t1\tWork\n");
    EXPECT_EQ(Run({"account", "list"}).Out, "1\tWork\tpop.example.com\t995\tbob\tbob@example.com\t0\n");
    // A second import of the same file finds no new account, so it prints the nothing-found line
    // again.
    EXPECT_EQ(Run({"import", "accounts"}).Out, "=\t没有找到需要导入的邮件帐户！\n");

    WriteFileBytes(Home("other.reg"), kRegistry);
    // A registry file given by path is read instead of the default. It holds the same accounts, so
    // there is still nothing new.
    EXPECT_EQ(Run({"import", "accounts", Home("other.reg")}).Out, "=\t没有找到需要导入的邮件帐户！\n");
}

TEST_F(ImportCommandTest, AccountsFromThunderbird)
{
    // Dora already exists with id 1, so the three imported accounts get ids 2 to 4. The expected
    // output names the third account added by its host, mail.example.org. The exit code of this
    // setup step is not checked.
    Run({"account", "add", "--name", "Dora", "--host", "mail.example.org", "--user", "d"});
    TRunResult result = Run({"import", "accounts", "--from", "thunderbird", kThunderbird});
    EXPECT_EQ(result.ExitCode, 0) << result.Err;
    EXPECT_EQ(result.Out, "found\tBob at work\tpop.example.com\t995\tbob\tbob@example.com\t1\n"
                          "found\tHome \"mail\"\tpop.example.cn\t110\tzhang\tzhang@example.cn\t1\n"
                          "found\tDora\tpop.example.net\t110\tdora\tdora@example.net\t1\n"
                          "added\t2\tBob at work\n"
                          "added\t3\tHome \"mail\"\n"
                          "added\t4\tmail.example.org\n");
}

// Refused before anything is touched: unknown sources, missing files, a missing FILE.
TEST_F(ImportCommandTest, RefusedUsageLeavesTheHomeAsItWas)
{
    // A snapshot of the whole home, compared after every refused call to prove that nothing was
    // written.
    const auto before = SnapshotFolder(Home.Folder());
    // The cases are: no kind, an unknown kind, an unknown source, a missing file, two files, a
    // friends file without --from, an unknown friends source, csv without its file, a missing wab
    // file, and an unknown option.
    const std::vector<std::vector<std::string>> refused = {
        {"import"},
        {"import", "contacts"},
        {"import", "accounts", "--from", "outlook"},
        {"import", "accounts", Home("missing.reg")},
        {"import", "accounts", "a.reg", "b.reg"},
        {"import", "friends", "x.csv"},
        {"import", "friends", "--from", "ldif", Home("x.csv")},
        {"import", "friends", "--from", "csv"},
        {"import", "friends", "--from", "wab", Home("missing.wab")},
        {"import", "friends", "--from", "txt", "--count", Home("x.txt")},
    };
    // Every refusal must exit with 2, write a message to standard error and write nothing to
    // standard output.
    for (const auto& args : refused) {
        TRunResult result = Run(args);
        EXPECT_EQ(result.ExitCode, 2) << args.back();
        EXPECT_FALSE(result.Err.empty()) << args.back();
        EXPECT_TRUE(result.Out.empty()) << args.back();
    }
    // The home matches the snapshot, so each refusal happened before any file was touched.
    EXPECT_EQ(SnapshotFolder(Home.Folder()), before);
}

// New friends are listed and put in order with the other rules; the same file again
// adds nothing.
TEST_F(ImportCommandTest, FriendsFromFiles)
{
    // A CSV file with a header row and two addresses in the E-mail column.
    WriteFileBytes(Home("friends.csv"), "Name,E-mail,\nBob,bob@example.com,\nAnn,ann@example.com,\n");
    TRunResult first = Run({"import", "friends", "--from", "csv", Home("friends.csv")});
    EXPECT_EQ(first.ExitCode, 0) << first.Err;
    // Each new address gets its own added line, followed by one summary line.
    EXPECT_EQ(first.Out, "added\tbob@example.com\nadded\tann@example.com\n=\t已成功导入 2 个朋友邮件地址！\n");
    // The same file again adds no address, so only the nothing-found line is printed.
    TRunResult again = Run({"import", "friends", "--from", "csv", Home("friends.csv")});
    EXPECT_EQ(again.Out, "=\t没有发现需要导入的邮件地址！\n");

    // The vCard repeats bob, who is already a friend, so only carol is counted.
    WriteFileBytes(Home("card.vcf"), "BEGIN:VCARD\nEMAIL:carol@example.org\nEMAIL:bob@example.com\nEND:VCARD\n");
    EXPECT_EQ(Run({"import", "friends", "--from", "vcard", Home("card.vcf")}).Out,
              "added\tcarol@example.org\n=\t已成功导入 1 个朋友邮件地址！\n");
    // An empty text file is not an error; it simply yields no addresses.
    WriteFileBytes(Home("empty.txt"), "");
    EXPECT_EQ(Run({"import", "friends", "--from", "txt", Home("empty.txt")}).Out, "=\t没有发现需要导入的邮件地址！\n");
    // --from backup takes no file argument, and here it finds nothing to import.
    EXPECT_EQ(Run({"import", "friends", "--from", "backup"}).Out, "=\t没有发现需要导入的邮件地址！\n");

    TRunResult list = Run({"friends", "list"});
    // Imported friends are stored as kind 9, the same kind that friends add gives a plain address.
    EXPECT_NE(list.Out.find("\t9\tbob@example.com\n"), std::string::npos) << list.Out;
    EXPECT_NE(list.Out.find("\t9\tann@example.com\n"), std::string::npos) << list.Out;
    EXPECT_NE(list.Out.find("\t9\tcarol@example.org\n"), std::string::npos) << list.Out;
    // The ordered rewrite with the safety copy puts the friends into Filters.usr too.
    EXPECT_NE(ReadFileBytes(DataFilePath(kUserFiltersFileName)).find("carol@example.org"), std::string::npos);
}
