/*
 * Tests the two account importers against a registry export and a Thunderbird fixture, each test
 * in its own TTempHome. The helpers build .reg text with CRLF line ends, seed the accounts file
 * with existing records, and read back what was stored. Collect is expected to return only
 * accounts that are complete, well-typed and not already present, and to report that no passwords
 * were included. ImportAll writes those same accounts, so a second run offers nothing.
 */
#include "import/import_accounts_from_internet_account.h"
#include "import/import_accounts_from_thunderbird.h"

#include "app/global_names.h"
#include "platform/codec.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

namespace {

// Thunderbird fixture folder under the test data directory set by QUORVIX_TEST_DATA; the tests
// below expect three POP3 accounts from it.
const std::string kThunderbird = std::string(QUORVIX_TEST_DATA) + "/import/thunderbird";

// One account subkey of the Internet Account Manager.
std::string AccountKey(const std::string& name, const std::string& values)
{
    // Builds the section header with the full registry path and CRLF endings; the trailing CRLF
    // leaves a blank line before the next section, as in a registry export.
    return "[HKEY_CURRENT_USER\\Software\\Microsoft\\Internet Account Manager\\Accounts\\" + name + "]\r\n" + values +
           "\r\n";
}

// The four values every offered account carries; case 00000006 leaves out the POP3 Server line and
// case 00000003 passes an empty address, and neither of those is expected to be offered.
std::string Required(const std::string& name, const std::string& host, const std::string& user,
                     const std::string& email)
{
    return "\"Account Name\"=\"" + name + "\"\r\n\"POP3 Server\"=\"" + host + "\"\r\n\"POP3 User Name\"=\"" + user +
           "\"\r\n\"SMTP Email Address\"=\"" + email + "\"\r\n";
}

// Defaults come first so every other field holds a normal value, then the four fields the importer
// compares, plus a password so later checks can tell a seeded record from an imported one, whose
// password stays empty.
TAccountRecord AddExisting(const std::string& name, const std::string& host, const std::string& user,
                           const std::string& email)
{
    TAccountRecord account;
    account.InitFromDefaults();
    account.AccountName = name;
    account.IncomingHost = host;
    account.IncomingUserName = user;
    account.EmailAddress = email;
    account.IncomingPassword = "secret";
    TAccountsFile().AddAccount(account);
    return account;
}

// Reads every record back in file order and skips any whose read failed or that is not valid;
// First must come before the loop and EndScan after it, and GoToNext advances even past a skipped
// record.
std::vector<TAccountRecord> StoredAccounts()
{
    std::vector<TAccountRecord> accounts;
    TAccountsFile file;
    TAccountRecord account;
    file.First();
    while (!file.AtEnd()) {
        file.ReadNext(account);
        if (file.Stream.Good() && account.IsValid())
            accounts.push_back(account);
        file.GoToNext();
    }
    file.EndScan();
    return accounts;
}

} // namespace

// The value table of the Internet Account Manager: which subkeys are offered and where
// each value goes.
TEST(ImportAccountsFromInternetAccount, OffersTheNewValidAccountsWithTheirValues)
{
    // Work is stored before the file is read, so an incoming duplicate of it can be left out.
    TTempHome home;
    AddExisting("Work", "pop.example.com", "bob", "bob@example.com");
    // A 256-character name, which case 00000005 uses and which is expected to be refused.
    const std::string longName(256, 'n');
    // Seven subkeys, of which only 00000002 (Home) and 00000007 (Minimal) are expected back:
    // 00000001 differs from Work only in the case of its host and user name, 00000003 has no
    // address, 00000004 gives its port as a string rather than a dword, 00000005 has the over-long
    // name and 00000006 has no POP3 server.
    WriteFileBytes(home("accounts.reg"),
                   "Windows Registry Editor Version 5.00\r\n\r\n" +
                       AccountKey("00000001", Required("Office", "POP.Example.COM", "BOB", "b@example.com")) +
                       AccountKey("00000002", Required("Home", "pop.home.example", "alice", "alice@home.example") +
                                                  "\"POP3 Port\"=dword:000003e3\r\n"
                                                  "\"POP3 Secure Connection\"=dword:00000001\r\n"
                                                  "\"POP3 Skip Account\"=dword:00000001\r\n"
                                                  "\"POP3 Timeout\"=dword:0000005a\r\n"
                                                  "\"SMTP Display Name\"=\"爱丽丝\"\r\n"
                                                  "\"SMTP Port\"=dword:000001d1\r\n"
                                                  "\"SMTP Secure Connection\"=dword:00000001\r\n"
                                                  "\"SMTP Server\"=\"smtp.home.example\"\r\n"
                                                  "\"SMTP Use Sicily\"=dword:00000003\r\n"
                                                  "\"SMTP User Name\"=\"alice.sender\"\r\n"
                                                  "\"Connection Type\"=dword:00000002\r\n"
                                                  "\"Connectoid\"=\"拨号连接\"\r\n") +
                       AccountKey("00000003", Required("No address", "pop.c.example", "carl", "")) +
                       AccountKey("00000004", Required("Typed", "pop.d.example", "dan", "dan@d.example") +
                                                  "\"POP3 Port\"=\"995\"\r\n") +
                       AccountKey("00000005", Required(longName, "pop.e.example", "eve", "eve@e.example")) +
                       AccountKey("00000006", "\"Account Name\"=\"No server\"\r\n\"POP3 User Name\"=\"fay\"\r\n"
                                              "\"SMTP Email Address\"=\"fay@f.example\"\r\n") +
                       AccountKey("00000007", Required("Minimal", "pop.g.example", "gus", "gus@g.example") +
                                                  "\"SMTP Use Sicily\"=dword:00000002\r\n"
                                                  "\"SMTP Skip This\"=hex:01\r\n"));

    TImportAccountsFromInternetAccount importer;
    EXPECT_FALSE(importer.NeedsFile());
    std::vector<TAccountRecord> accounts;
    // Starts true so the check after Collect proves that Collect itself cleared it.
    bool passwordsIncluded = true;
    // Accounts come back in file order, Home before Minimal.
    ASSERT_EQ(importer.Collect(home("accounts.reg"), accounts, passwordsIncluded), 2);
    EXPECT_FALSE(passwordsIncluded);

    const TAccountRecord& a = accounts[0];
    EXPECT_EQ(a.AccountName, "Home");
    EXPECT_EQ(a.IncomingHost, "pop.home.example");
    EXPECT_EQ(a.IncomingUserName, "alice");
    EXPECT_EQ(a.EmailAddress, "alice@home.example");
    // The dword 0x3e3 read as hex gives 995; likewise 0x5a gives the timeout of 90 and 0x1d1 the
    // SMTP port of 465.
    EXPECT_EQ(a.IncomingPort, 995);
    EXPECT_TRUE(a.IncomingSecureConnection);
    // POP3 Skip Account set to 1 is expected to clear Active.
    EXPECT_FALSE(a.Active);
    EXPECT_EQ(a.General.Timeout, 90);
    // RealName holds code-page text, so it is converted to UTF-8 before comparing it with the
    // Chinese display name.
    EXPECT_EQ(CodePageToUtf8(a.RealName), "爱丽丝");
    EXPECT_EQ(a.OutgoingHost, "smtp.home.example");
    EXPECT_EQ(a.OutgoingPort, 465);
    EXPECT_TRUE(a.OutgoingSecureConnection);
    // SMTP Use Sicily 3 is expected to give required authentication with its own SMTP user name,
    // so OutgoingSameAsIncoming is false; Minimal's value 2 leaves both defaults in place.
    EXPECT_EQ(a.OutgoingServerRequiresAuthentication, 1);
    EXPECT_FALSE(a.OutgoingSameAsIncoming);
    EXPECT_EQ(a.OutgoingUserName, "alice.sender");
    EXPECT_TRUE(a.OwnConnectionSettings);
    // Connection Type 2 is expected to become ConnectionType 1 with dial-up when not connected,
    // with the Connectoid name as the dial-up entry.
    EXPECT_EQ(a.General.ConnectionType, 1);
    EXPECT_TRUE(a.General.DialUpIfNotConnected);
    EXPECT_FALSE(a.General.OwnDialUpCredentials);
    EXPECT_EQ(CodePageToUtf8(a.General.DialUpEntry), "拨号连接");
    // No password is taken from the registry, in line with passwordsIncluded being false.
    EXPECT_EQ(a.IncomingPassword, "");

    // Missing values leave the account defaults.
    const TAccountRecord& m = accounts[1];
    EXPECT_EQ(m.AccountName, "Minimal");
    // Expected defaults: active, POP3 port 110, SMTP port 25, no SMTP host and a 60-second
    // timeout. The unknown hex value SMTP Skip This does not cause the account to be rejected.
    EXPECT_TRUE(m.Active);
    EXPECT_EQ(m.IncomingPort, 110);
    EXPECT_FALSE(m.IncomingSecureConnection);
    EXPECT_EQ(m.OutgoingPort, 25);
    EXPECT_EQ(m.OutgoingHost, "");
    EXPECT_EQ(m.OutgoingServerRequiresAuthentication, 1);
    EXPECT_TRUE(m.OutgoingSameAsIncoming);
    EXPECT_FALSE(m.OwnConnectionSettings);
    EXPECT_EQ(m.General.ConnectionType, 0);
    EXPECT_EQ(m.General.Timeout, 60);
}

TEST(ImportAccountsFromInternetAccount, NoRegistryGivesNoAccounts)
{
    TTempHome home;
    TImportAccountsFromInternetAccount importer;
    // Starts with one element so the empty check below shows that Collect clears the output vector
    // even when it finds nothing.
    std::vector<TAccountRecord> accounts(1);
    bool passwordsIncluded;
    // An empty path gives 0, not an error code.
    EXPECT_EQ(importer.Collect("", accounts, passwordsIncluded), 0);
    EXPECT_TRUE(accounts.empty());
    // A file with only the header line and no keys also gives 0.
    WriteFileBytes(home("empty.reg"), "Windows Registry Editor Version 5.00\r\n");
    EXPECT_EQ(importer.Collect(home("empty.reg"), accounts, passwordsIncluded), 0);
}

// Two POP3 accounts of the default profile (its IMAP account and local folders left out),
// then the one of the second profile.
TEST(ImportAccountsFromThunderbird, ImportsThePop3AccountsOfEveryProfile)
{
    TTempHome home;
    TImportAccountsFromThunderbird importer;
    EXPECT_FALSE(importer.NeedsFile());
    std::vector<TAccountRecord> accounts;
    bool passwordsIncluded = true;
    // Three accounts from two profiles, in profile order; the indexes below depend on that order.
    ASSERT_EQ(importer.Collect(kThunderbird, accounts, passwordsIncluded), 3);
    EXPECT_FALSE(passwordsIncluded);

    const TAccountRecord& bob = accounts[0];
    EXPECT_EQ(bob.AccountName, "Bob at work");
    EXPECT_EQ(bob.IncomingHost, "pop.example.com");
    EXPECT_EQ(bob.IncomingPort, 995);
    EXPECT_EQ(bob.IncomingUserName, "bob");
    EXPECT_TRUE(bob.IncomingSecureConnection);
    EXPECT_EQ(bob.EmailAddress, "bob@example.com");
    // Bob's name is ASCII, so it is compared without the code-page conversion used for Zhang
    // below.
    EXPECT_EQ(bob.RealName, "Bob Example");
    EXPECT_EQ(bob.OutgoingHost, "smtp.example.com");
    EXPECT_EQ(bob.OutgoingPort, 465);
    EXPECT_TRUE(bob.OutgoingSecureConnection);
    EXPECT_EQ(bob.OutgoingServerRequiresAuthentication, 1);
    EXPECT_FALSE(bob.OutgoingSameAsIncoming);
    EXPECT_EQ(bob.OutgoingUserName, "bob.sender");

    // A renamed server, no port, the first of two identities, the default SMTP server.
    const TAccountRecord& zhang = accounts[1];
    EXPECT_EQ(zhang.AccountName, "Home \"mail\"");
    EXPECT_EQ(zhang.IncomingHost, "pop.example.cn");
    // With no port given, the POP3 default 110 is kept and there is no secure connection.
    EXPECT_EQ(zhang.IncomingPort, 110);
    EXPECT_EQ(zhang.IncomingUserName, "zhang");
    EXPECT_FALSE(zhang.IncomingSecureConnection);
    EXPECT_EQ(zhang.EmailAddress, "zhang@example.cn");
    EXPECT_EQ(CodePageToUtf8(zhang.RealName), "张三");
    EXPECT_EQ(zhang.OutgoingHost, "smtp.example.cn");
    // Port 587 with a secure connection, taken from the default SMTP server.
    EXPECT_EQ(zhang.OutgoingPort, 587);
    EXPECT_TRUE(zhang.OutgoingSecureConnection);
    EXPECT_EQ(zhang.OutgoingServerRequiresAuthentication, 1);
    // OutgoingSameAsIncoming is expected to be true here, where Bob's separate SMTP user name made
    // it false.
    EXPECT_TRUE(zhang.OutgoingSameAsIncoming);

    // No SMTP server at all: the defaults stay.
    const TAccountRecord& dora = accounts[2];
    EXPECT_EQ(dora.AccountName, "Dora");
    EXPECT_EQ(dora.IncomingHost, "pop.example.net");
    EXPECT_EQ(dora.OutgoingHost, "");
    EXPECT_EQ(dora.OutgoingPort, 25);
    // Every imported account is active and carries no password.
    for (const auto& account : accounts) {
        EXPECT_EQ(account.IncomingPassword, "");
        EXPECT_TRUE(account.Active);
    }

    // A folder that does not exist gives 0 rather than an error code.
    EXPECT_EQ(importer.Collect(home("no thunderbird"), accounts, passwordsIncluded), 0);
}

// Adding gives a taken name the accounts file's unique name, leaves the accounts already
// there as they were, writes no password, and offers nothing the second time.
TEST(ImportAccounts, AddsUnderUniqueNamesAndNeverChangesAnExistingAccount)
{
    TTempHome home;
    // Shares its name with Thunderbird's first account but has a different host and user, so the
    // import still adds that account under another name.
    AddExisting("Bob at work", "pop.old.example", "robert", "robert@old.example");
    // Matches Thunderbird's Dora account on host and user apart from case, so Dora is not imported
    // again.
    AddExisting("Dora", "POP.EXAMPLE.NET", "DORA", "dora@example.net");
    // Raw bytes before the import, kept to prove the seeded records are not rewritten.
    const std::string before = ReadFileBytes(AccountsFilePath());

    TImportAccountsFromThunderbird importer;
    bool passwordsIncluded;
    // Two new accounts, Bob's and Zhang's; Dora counts as a duplicate.
    EXPECT_EQ(importer.ImportAll(kThunderbird, passwordsIncluded), 2);
    const std::string after = ReadFileBytes(AccountsFilePath());
    // Each added account grows the file by 3422 bytes, the record size this test assumes.
    ASSERT_EQ(after.size(), before.size() + 2 * 3422);
    // The header's counts change; the two records already there do not.
    EXPECT_EQ(after.substr(61, 2 * 3422), before.substr(61, 2 * 3422));

    // The seeded records come first, in order, and then the imported ones in import order.
    std::vector<TAccountRecord> stored = StoredAccounts();
    ASSERT_EQ(stored.size(), 4u);
    EXPECT_EQ(stored[0].IncomingPassword, "secret");
    EXPECT_EQ(stored[2].AccountName, "robert@old.example");
    EXPECT_EQ(stored[2].IncomingHost, "pop.example.com");
    // Zhang's name was free, so it is kept as it is.
    EXPECT_EQ(stored[3].AccountName, "Home \"mail\"");
    // No password of any kind is written for the imported accounts, while the seeded one keeps its
    // own.
    for (std::size_t i = 2; i < stored.size(); ++i) {
        EXPECT_EQ(stored[i].IncomingPassword, "");
        EXPECT_EQ(stored[i].OutgoingPassword, "");
        EXPECT_EQ(stored[i].General.DialUpPassword, "");
    }

    std::vector<TAccountRecord> again;
    // With Bob and Zhang now stored, Collect finds nothing new and ImportAll adds nothing.
    EXPECT_EQ(importer.Collect(kThunderbird, again, passwordsIncluded), 0);
    EXPECT_EQ(importer.ImportAll(kThunderbird, passwordsIncluded), 0);
}
