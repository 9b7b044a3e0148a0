/*
 * Checks how TAccountsFile and the files beside it lay out and guard account data on disk: the
 * byte offset of each record field, the refusal of duplicate names and server/user pairs,
 * generated account names, removal of an account's leftover data, links into the programs file,
 * sound path storage and the start-up password kept in the header. SampleAccount fills every
 * field, so a field written to or read from the wrong offset shows up in ExpectSameAccount.
 * AddSample and ReadAccount each open and drop their own TAccountsFile, so every step ends with
 * the file closed before the next step reads raw bytes through ReadFileBytes.
 */
#include "storage/accounts_file.h"

#include "app/global_names.h"
#include "platform/codec.h"
#include "storage/default_account_properties_file.h"
#include "storage/program_password.h"
#include "storage/programs_file.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

namespace fs = std::filesystem;
using namespace std::string_literals;

namespace {

// Bytes 29 to 60 of the header are a 32-byte start-up password area, so the header ends at 29 + 32
// = 61 and the first record starts there.
constexpr std::size_t kHeaderSize = 61;
// Records are 3422 bytes with no padding between them: the last fields sit at 3416 to 3419 and a
// two-byte end mark at 3420. The active-byte offset arithmetic below depends on this.
constexpr std::size_t kRecordSize = 3422;

// memcpy avoids an unaligned read at odd offsets such as 3 or 2507, and the value is taken in host
// byte order.
std::int32_t I32At(const std::string& bytes, std::size_t offset)
{
    std::int32_t v;
    std::memcpy(&v, bytes.data() + offset, sizeof v);
    return v;
}

// Keeps only the nine permission bits, so set-id or sticky bits cannot spoil an owner-only
// comparison.
fs::perms Mode(const std::string& path)
{
    return fs::status(path).permissions() & fs::perms::all;
}

// Every field set to a value other than its default.
TAccountRecord SampleAccount(const std::string& name, const std::string& host, const std::string& user)
{
    TAccountRecord a;
    TGeneralAccountProperties& g = a.General;
    g.Timeout = 90;
    g.ReadMode = 2;
    g.Lines = 33;
    g.RetrieveAllInfoMaxKB = 44;
    // Alternating the flags per event makes a swap between neighbouring events, or between
    // PlaySound and RunMailProgram, visible. Each event also gets its own sound path.
    for (int i = 0; i < kMailEventCount; ++i) {
        g.Events[i].PlaySound = i % 2 == 0;
        g.Events[i].SoundFile = "/media/sounds/event" + std::to_string(i) + ".wav";
        g.Events[i].RunMailProgram = i % 2 == 1;
        g.Events[i].BrowseWebpage = true;
    }
    g.MailProgram = "/opt/Foxmail/foxmail";
    g.ConnectionType = 1;
    g.DialUpIfNotConnected = true;
    // The text is converted to the code page so that the field holds multi-byte text; the layout
    // test checks those exact bytes at offset 1341.
    g.DialUpEntry = Utf8ToCodePage("拨号连接");
    g.DialUpUserName = "dialer";
    g.DialUpPassword = "dial-secret";
    g.Reserved = "res8";
    g.OwnDialUpCredentials = true;
    g.AutoHangUp = true;
    a.Active = false;
    a.AccountName = name;
    a.IncomingHost = host;
    a.IncomingPort = 995;
    a.IncomingUserName = user;
    a.IncomingPassword = "pop-secret";
    a.IncomingUseSecurePasswordAuth = true;
    a.IncomingSecureConnection = true;
    a.OutgoingSecureConnection = true;
    a.OutgoingServerRequiresAuthentication = 0;
    a.OutgoingSameAsIncoming = false;
    a.OutgoingHost = "smtp.example.com";
    a.OutgoingPort = 465;
    a.OutgoingUserName = "smtp-user";
    a.OutgoingPassword = "smtp-secret";
    a.Webpage = "https://mail.example.com/";
    a.RealName = Utf8ToCodePage("张三");
    a.EmailAddress = "zhang@example.com";
    a.Reserved = "reserved47";
    a.OwnCheckingSettings = true;
    a.TimeCheck = true;
    a.IntervalMinutes = 25;
    a.CheckAtSpecifiedTime = true;
    a.SpecifiedTime = 0.75;
    a.CheckOnStartup = false;
    a.ReservedFlags[0] = true;
    a.ReservedFlags[1] = true;
    a.OwnConnectionSettings = true;
    return a;
}

// Fields are compared one by one so that a failure names the field, and each event check streams
// the event index.
void ExpectSameGeneral(const TGeneralAccountProperties& a, const TGeneralAccountProperties& b)
{
    EXPECT_EQ(a.Timeout, b.Timeout);
    EXPECT_EQ(a.ReadMode, b.ReadMode);
    EXPECT_EQ(a.Lines, b.Lines);
    EXPECT_EQ(a.RetrieveAllInfoMaxKB, b.RetrieveAllInfoMaxKB);
    for (int i = 0; i < kMailEventCount; ++i) {
        EXPECT_EQ(a.Events[i].PlaySound, b.Events[i].PlaySound) << i;
        EXPECT_EQ(a.Events[i].SoundFile, b.Events[i].SoundFile) << i;
        EXPECT_EQ(a.Events[i].RunMailProgram, b.Events[i].RunMailProgram) << i;
        EXPECT_EQ(a.Events[i].BrowseWebpage, b.Events[i].BrowseWebpage) << i;
    }
    EXPECT_EQ(a.MailProgram, b.MailProgram);
    EXPECT_EQ(a.ConnectionType, b.ConnectionType);
    EXPECT_EQ(a.DialUpIfNotConnected, b.DialUpIfNotConnected);
    EXPECT_EQ(a.DialUpEntry, b.DialUpEntry);
    EXPECT_EQ(a.DialUpUserName, b.DialUpUserName);
    EXPECT_EQ(a.DialUpPassword, b.DialUpPassword);
    EXPECT_EQ(a.Reserved, b.Reserved);
    EXPECT_EQ(a.OwnDialUpCredentials, b.OwnDialUpCredentials);
    EXPECT_EQ(a.AutoHangUp, b.AutoHangUp);
}

// Covers every stored field but not the derived display names (MailProgramName, WebpageName),
// which the layout test checks separately.
void ExpectSameAccount(const TAccountRecord& a, const TAccountRecord& b)
{
    ExpectSameGeneral(a.General, b.General);
    EXPECT_EQ(a.Active, b.Active);
    EXPECT_EQ(a.AccountName, b.AccountName);
    EXPECT_EQ(a.IncomingHost, b.IncomingHost);
    EXPECT_EQ(a.IncomingPort, b.IncomingPort);
    EXPECT_EQ(a.IncomingUserName, b.IncomingUserName);
    EXPECT_EQ(a.IncomingPassword, b.IncomingPassword);
    EXPECT_EQ(a.IncomingUseSecurePasswordAuth, b.IncomingUseSecurePasswordAuth);
    EXPECT_EQ(a.IncomingSecureConnection, b.IncomingSecureConnection);
    EXPECT_EQ(a.OutgoingSecureConnection, b.OutgoingSecureConnection);
    EXPECT_EQ(a.OutgoingServerRequiresAuthentication, b.OutgoingServerRequiresAuthentication);
    EXPECT_EQ(a.OutgoingSameAsIncoming, b.OutgoingSameAsIncoming);
    EXPECT_EQ(a.OutgoingHost, b.OutgoingHost);
    EXPECT_EQ(a.OutgoingPort, b.OutgoingPort);
    EXPECT_EQ(a.OutgoingUserName, b.OutgoingUserName);
    EXPECT_EQ(a.OutgoingPassword, b.OutgoingPassword);
    EXPECT_EQ(a.Webpage, b.Webpage);
    EXPECT_EQ(a.RealName, b.RealName);
    EXPECT_EQ(a.EmailAddress, b.EmailAddress);
    EXPECT_EQ(a.Reserved, b.Reserved);
    EXPECT_EQ(a.OwnCheckingSettings, b.OwnCheckingSettings);
    EXPECT_EQ(a.TimeCheck, b.TimeCheck);
    EXPECT_EQ(a.IntervalMinutes, b.IntervalMinutes);
    EXPECT_EQ(a.CheckAtSpecifiedTime, b.CheckAtSpecifiedTime);
    EXPECT_EQ(a.SpecifiedTime, b.SpecifiedTime);
    EXPECT_EQ(a.CheckOnStartup, b.CheckOnStartup);
    EXPECT_EQ(a.ReservedFlags[0], b.ReservedFlags[0]);
    EXPECT_EQ(a.ReservedFlags[1], b.ReservedFlags[1]);
    EXPECT_EQ(a.OwnConnectionSettings, b.OwnConnectionSettings);
}

// Opens and closes its own TAccountsFile, so the file is closed cleanly on return. AddAccount
// writes the new identifier into the record, and that identifier is returned.
std::int32_t AddSample(const std::string& name, const std::string& host, const std::string& user)
{
    TAccountsFile f;
    TAccountRecord a = SampleAccount(name, host, user);
    EXPECT_TRUE(f.AddAccount(a)) << name;
    return a.Id;
}

// A fresh TAccountsFile for each read means the result comes from disk, not from state left in the
// instance that wrote it.
TAccountRecord ReadAccount(std::int32_t id)
{
    TAccountsFile f;
    TAccountRecord a;
    EXPECT_TRUE(f.FindById(a, id)) << id;
    return a;
}

} // namespace

class AccountsFileTest : public ::testing::Test {
protected:
    // Each test gets its own TTempHome; Home(...) turns a relative path into one inside it, and
    // expected sound paths are built with it.
    TTempHome Home;
};

TEST_F(AccountsFileTest, NewFilesHaveTheirLayoutSizes)
{
    // The -1 start values show whether NewId wrote anything at all.
    std::int32_t accountId = -1, programId = -1;
    {
        // Constructing the three file objects creates their files; leaving the block closes them
        // before their raw bytes are read.
        TAccountsFile accounts;
        TProgramsFile programs;
        TDefaultAccountPropertiesFile defaults;
        EXPECT_TRUE(accounts.NewId(accountId));
        EXPECT_TRUE(programs.NewId(programId));
    }
    // The first free identifier is 1 for accounts and 0 for programs, so the two files start
    // numbering from different lowest identifiers.
    EXPECT_EQ(accountId, 1);
    EXPECT_EQ(programId, 0);

    const std::string accounts = ReadFileBytes(AccountsFilePath());
    ASSERT_EQ(accounts.size(), 61u);
    // The signature takes 16 bytes, zero-padded after the name.
    EXPECT_EQ(accounts.substr(0, 16), std::string("kdmqxaccounts\0\0\0", 16));
    EXPECT_EQ(accounts.substr(29), std::string(32, '\0')) << "no start-up password";

    const std::string programs = ReadFileBytes(ProgramsFilePath());
    ASSERT_EQ(programs.size(), 33u);
    EXPECT_EQ(programs.substr(0, 14), std::string("kdmqxprograms\0", 14));
    EXPECT_EQ(I32At(programs, 29), -1);

    const std::string defaults = ReadFileBytes(DefaultAccountPropertiesFilePath());
    ASSERT_EQ(defaults.size(), 2140u);
    EXPECT_EQ(defaults.substr(0, 9), std::string("kdmqxdap\0", 9));
    // Offset 21 + 2 lands on Timeout, whose default is 60.
    EXPECT_EQ(I32At(defaults, 21 + 2), 60) << "Timeout after the begin mark";
    // Timeout (4), ReadMode (1), Lines (4) and RetrieveAllInfoMaxKB (4) make 13 bytes. One more
    // byte for the first event's PlaySound flag puts its sound file at 21 + 2 + 14, stored as a
    // bare name whose terminator fills the 15th byte.
    EXPECT_EQ(defaults.substr(21 + 2 + 13 + 1, 15), "New mail 1.wav\0"s) << "first sound, bare name";

    // The two files with scrambled passwords are private to their owner.
    const fs::perms ownerOnly = fs::perms::owner_read | fs::perms::owner_write;
    EXPECT_EQ(Mode(AccountsFilePath()), ownerOnly);
    EXPECT_EQ(Mode(DefaultAccountPropertiesFilePath()), ownerOnly);
}

TEST_F(AccountsFileTest, RecordKeepsEveryFieldAtItsOffset)
{
    const std::string name = Utf8ToCodePage("工作邮箱");
    TAccountRecord written = SampleAccount(name, "pop.example.com", "zhang");
    // The path lies directly in Home's Sounds folder, so the record stores only the file name and
    // expands it again on reading.
    written.General.SetSoundFile(FriendMailEvent, Home("Sounds/friend.wav"));
    {
        TAccountsFile f;
        ASSERT_TRUE(f.AddAccount(written));
    }
    // The first account in an empty file gets identifier 1.
    EXPECT_EQ(written.Id, 1);
    TAccountRecord read = ReadAccount(1);
    ExpectSameAccount(read, written);
    // MailProgram and Webpage are stored as identifiers into the programs file, so reading also
    // fills their display names from those entries.
    EXPECT_EQ(read.General.MailProgramName, "Foxmail");
    EXPECT_EQ(read.WebpageName, "https://mail.example.com/");
    EXPECT_EQ(read.General.SoundFile(FriendMailEvent), Home("Sounds/friend.wav"));

    const std::string bytes = ReadFileBytes(AccountsFilePath());
    ASSERT_EQ(bytes.size(), kHeaderSize + kRecordSize);
    const std::string r = bytes.substr(kHeaderSize);
    TProgramsFile programs;
    std::int32_t mailProgramId = -1, webpageId = -1;
    // The entries AddAccount registered are looked up here so that the raw identifiers at 1335 and
    // 3032 can be matched against them.
    ASSERT_TRUE(programs.FindProgramByTarget(kMailProgramKind, "/opt/Foxmail/foxmail", mailProgramId));
    ASSERT_TRUE(programs.FindProgramByTarget(kWebpageKind, "https://mail.example.com/", webpageId));

    // The record opens with a fixed three-byte mark, and the identifier follows at offset 3.
    EXPECT_EQ(r.substr(0, 3), std::string("\x79\x63\x00", 3));
    EXPECT_EQ(I32At(r, 3), 1);
    EXPECT_EQ(I32At(r, 7), 90);
    // ReadMode takes a single byte, so Lines starts at 12.
    EXPECT_EQ(r[11], 2);
    EXPECT_EQ(I32At(r, 12), 33);
    EXPECT_EQ(I32At(r, 16), 44);
    // Events start at 20, right after the four bytes at 16. With 263 bytes per event, the test
    // expects FriendMailEvent's entry at 20 + 4 × 263: its PlaySound flag first, then its sound
    // file.
    EXPECT_EQ(r.substr(20 + 4 * 263, 1 + 11), "\x01" "friend.wav\0"s) << "stored as the bare name";
    EXPECT_EQ(I32At(r, 1335), mailProgramId);
    EXPECT_EQ(r.substr(1341, 8), Utf8ToCodePage("拨号连接"));
    // The dial-up password field at 1855 must not hold the plain text.
    EXPECT_NE(r.substr(1855, 11), "dial-secret");
    EXPECT_EQ(r[2122], 0) << "Active";
    // The name is in code-page form, so name.size() counts bytes, not characters.
    EXPECT_EQ(r.substr(2123, name.size() + 1), name + '\0');
    EXPECT_EQ(r.substr(2379, 16), "pop.example.com\0"s);
    EXPECT_EQ(I32At(r, 2507), 995);
    EXPECT_EQ(r.substr(2511, 6), "zhang\0"s);
    EXPECT_EQ(r.find("pop-secret"), std::string::npos) << "scrambled";
    // The incoming password field starts at 2639. The plain password is 10 bytes, so a terminator
    // at 2649 shows that the scrambled text keeps the same length.
    EXPECT_EQ(r[2639 + 10], 0) << "the scrambled text keeps its length";
    // These five bytes are, in order: IncomingUseSecurePasswordAuth, IncomingSecureConnection and
    // OutgoingSecureConnection (all true), OutgoingServerRequiresAuthentication (0) and
    // OutgoingSameAsIncoming (false).
    EXPECT_EQ(r.substr(2703, 5), std::string("\x01\x01\x01\x00\x00", 5));
    EXPECT_EQ(r.substr(2708, 17), "smtp.example.com\0"s);
    EXPECT_EQ(I32At(r, 2836), 465);
    EXPECT_EQ(r.find("smtp-secret"), std::string::npos);
    // The webpage is stored as a programs-file identifier, like the mail program.
    EXPECT_EQ(I32At(r, 3032), webpageId);
    EXPECT_EQ(r.substr(3164, 18), "zhang@example.com\0"s);
    // IntervalMinutes, 25, takes two bytes here.
    EXPECT_EQ(r.substr(3405, 2), std::string("\x19\x00", 2));
    double specified;
    // memcpy is used for the same alignment reason as in I32At.
    std::memcpy(&specified, r.data() + 3408, sizeof specified);
    EXPECT_EQ(specified, 0.75);
    // CheckOnStartup (false), followed by the two ReservedFlags and OwnConnectionSettings (all
    // true).
    EXPECT_EQ(r.substr(3416, 4), std::string("\x00\x01\x01\x01", 4));
    // The two-byte end mark closes the record at 3420 + 2 = 3422.
    EXPECT_EQ(r.substr(3420), "\x7A\x63");
}

TEST_F(AccountsFileTest, SetAccountActiveWritesOnlyTheActiveByte)
{
    // Three accounts, each added through its own file instance; SampleAccount sets Active to false
    // for all of them.
    for (const char* name : {"a", "b", "c"})
        AddSample(name, "pop.example.com", name);
    const std::string before = ReadFileBytes(AccountsFilePath());
    {
        TAccountsFile f;
        ASSERT_TRUE(f.SetAccountActive(true, 3));
        // Identifier 4 does not exist, so the call returns false and writes nothing, which the
        // byte comparison below also covers.
        EXPECT_FALSE(f.SetAccountActive(true, 4)) << "no such account";
    }
    const std::string after = ReadFileBytes(AccountsFilePath());
    ASSERT_EQ(after.size(), before.size());
    // Account 3 is the third record, so its Active byte is at 61 + 2 × 3422 + 2122 = 9027.
    const std::size_t active = kHeaderSize + 2 * kRecordSize + 2122;
    // Every other byte must match, so the update cannot rewrite the whole record or the header.
    for (std::size_t i = 0; i < after.size(); ++i) {
        if (i != active) {
            ASSERT_EQ(after[i], before[i]) << "byte " << i;
        }
    }
    EXPECT_EQ(before[active], 0);
    EXPECT_EQ(after[active], 1);
    EXPECT_TRUE(ReadAccount(3).Active);
    EXPECT_FALSE(ReadAccount(2).Active);
}

TEST_F(AccountsFileTest, DuplicateNamesAndServerUserPairsAreRefused)
{
    AddSample("work", "pop.example.com", "bob");
    AddSample("home", "pop.example.com", "alice");
    const std::string before = ReadFileBytes(AccountsFilePath());
    struct Case {
        const char* Name;
        const char* Host;
        const char* User;
    };
    // Names and server/user pairs are compared without regard to letter case.
    const Case refused[] = {
        {"Work", "pop.other.com", "carol"}, // name, other letter case
        {"play", "POP.Example.com", "BOB"}, // server and user, other letter case
    };
    {
        TAccountsFile f;
        for (const Case& c : refused) {
            TAccountRecord a = SampleAccount(c.Name, c.Host, c.User);
            EXPECT_FALSE(f.AddAccount(a)) << c.Name;
        }
        // Updating: another account's name or pair is refused, the account's own is not.
        TAccountRecord a = SampleAccount("WORK", "pop.example.com", "bob");
        // As an update of account 2, "WORK" clashes with account 1's name "work".
        EXPECT_FALSE(f.UpdateAccount(a, 2));
        a.AccountName = "work";
        a.IncomingUserName = "ALICE";
        // After the rename back to "work" the name is account 1's own, but the pair now matches
        // account 2's server and user in other case.
        EXPECT_FALSE(f.UpdateAccount(a, 1)) << "home's server and user";
    }
    // Refused adds and updates leave the file byte for byte as it was.
    EXPECT_EQ(ReadFileBytes(AccountsFilePath()), before) << "refusals change nothing";
    {
        TAccountsFile f;
        TAccountRecord a = SampleAccount("HOME", "pop.example.com", "alice");
        // Account 2's own name in other case, together with its own pair, is accepted on update.
        EXPECT_TRUE(f.UpdateAccount(a, 2));
    }
    EXPECT_EQ(ReadAccount(2).AccountName, "HOME");
}

TEST_F(AccountsFileTest, UniqueAccountNameFollowsTheAddressOrTheServer)
{
    AddSample("Home", "pop.example.com", "a");
    TAccountsFile f;
    EXPECT_EQ(f.UniqueAccountName("Office"), "Office");
    // "home" is taken by "Home" regardless of case, so the name falls back to the email address of
    // the account holding it.
    EXPECT_EQ(f.UniqueAccountName("home"), "zhang@example.com");
    for (const char* taken : {"zhang@example.com", "zhang@example.com1"}) {
        TAccountRecord a = SampleAccount(taken, "pop.example.com", taken);
        ASSERT_TRUE(f.AddAccount(a));
    }
    // With the address and the address followed by "1" both taken, the next numbered suffix, 2, is
    // used.
    EXPECT_EQ(f.UniqueAccountName("Home"), "zhang@example.com2");

    TAccountRecord noAddress = SampleAccount("Mail", "mail.example.org", "b");
    noAddress.EmailAddress.clear();
    ASSERT_TRUE(f.AddAccount(noAddress));
    // When the account holding the name has no email address, its incoming host is used instead.
    EXPECT_EQ(f.UniqueAccountName("mail"), "mail.example.org");
}

TEST_F(AccountsFileTest, AddingAndDeletingAnAccountRemovesItsData)
{
    // Data left behind by an earlier account 1.
    const std::string attachments = HomePath(kAttachmentsFolder) + "1";
    fs::create_directories(attachments);
    WriteFileBytes(attachments + "/photo.jpg", "jpeg");
    WriteFileBytes(InboxFilePath(1), "old inbox");
    WriteFileBytes(UidlFilePath(1), "old uidls");
    WriteFileBytes(InboxFilePath(2), "account 2's inbox");

    // Adding account 1 removes the inbox, the file at UidlFilePath(1) and the attachments folder
    // left under identifier 1, and nothing under other identifiers.
    std::int32_t id = AddSample("work", "pop.example.com", "bob");
    ASSERT_EQ(id, 1);
    EXPECT_FALSE(fs::exists(InboxFilePath(1)));
    EXPECT_FALSE(fs::exists(UidlFilePath(1)));
    EXPECT_FALSE(fs::exists(attachments));
    EXPECT_TRUE(fs::exists(InboxFilePath(2))) << "another account's data stays";

    // A new inbox for account 1 gives the deletion below something to remove.
    WriteFileBytes(InboxFilePath(1), "new inbox");
    {
        TAccountsFile f;
        ASSERT_TRUE(f.DeleteAccount(1));
        EXPECT_FALSE(f.AccountExists(1));
        // A second delete of the same identifier fails.
        EXPECT_FALSE(f.DeleteAccount(1));
    }
    EXPECT_FALSE(fs::exists(InboxFilePath(1)));
    EXPECT_TRUE(fs::exists(InboxFilePath(2)));
}

TEST_F(AccountsFileTest, AddressWithANonzeroLastByteMeansTheLaterFieldsAreUnset)
{
    AddSample("first", "pop.example.com", "a");
    AddSample("second", "pop.example.com", "b");
    // An address filling all 192 bytes of its field, followed by junk.
    std::string bytes = ReadFileBytes(AccountsFilePath());
    const std::size_t record = kHeaderSize;
    const std::string address(192, 'x');
    // The email address field is 192 bytes at 3164; filling it leaves no terminator in its last
    // byte.
    bytes.replace(record + 3164, 192, address);
    // Junk covers the 64 bytes from 3356 up to the end mark at 3420, so the record's frame stays
    // intact while every later field is garbage.
    bytes.replace(record + 3356, 64, std::string(64, '\x55'));
    WriteFileBytes(AccountsFilePath(), bytes);

    TAccountsFile f;
    TAccountRecord a;
    ASSERT_TRUE(f.FindById(a, 1));
    EXPECT_TRUE(a.IsValid()) << "the record keeps its frame";
    // The reader keeps the first 191 bytes and treats every field after the address as unset,
    // taking defaults (an interval of 10, check on start-up) instead of the junk.
    EXPECT_EQ(a.EmailAddress, std::string(191, 'x'));
    EXPECT_EQ(a.Reserved, "");
    EXPECT_FALSE(a.OwnCheckingSettings);
    EXPECT_FALSE(a.TimeCheck);
    EXPECT_EQ(a.IntervalMinutes, 10);
    EXPECT_FALSE(a.CheckAtSpecifiedTime);
    EXPECT_EQ(a.SpecifiedTime, 0);
    EXPECT_TRUE(a.CheckOnStartup);
    EXPECT_FALSE(a.ReservedFlags[0] || a.ReservedFlags[1]);
    EXPECT_FALSE(a.OwnConnectionSettings);
    EXPECT_EQ(a.AccountName, "first");

    // A rebuild keeps both records.
    f.Compact();
    // ReadRecordCount counts records on disk, so 2 shows that neither record was dropped.
    EXPECT_EQ(f.ReadRecordCount(), 2u);
    ASSERT_TRUE(f.FindById(a, 2));
    EXPECT_EQ(a.AccountName, "second");
}

TEST_F(AccountsFileTest, DeletedProgramEntriesReadBackEmpty)
{
    AddSample("work", "pop.example.com", "bob");
    {
        // The defaults record points at the same mail program, so deleting the entry must clear
        // the reference there too.
        TDefaultAccountPropertiesFile defaults;
        TDefaultAccountPropertiesRecord r;
        r.General.MailProgram = "/opt/Foxmail/foxmail";
        defaults.WriteRecord(r);
    }
    TAccountRecord before = ReadAccount(1);
    ASSERT_EQ(before.General.MailProgram, "/opt/Foxmail/foxmail");
    ASSERT_EQ(before.Webpage, "https://mail.example.com/");
    {
        TProgramsFile programs;
        // StoredMailProgramId is the identifier the account holds at offset 1335.
        ASSERT_TRUE(programs.DeleteProgram(before.General.StoredMailProgramId));
    }
    TAccountRecord after = ReadAccount(1);
    EXPECT_EQ(after.General.MailProgram, "");
    EXPECT_EQ(after.General.MailProgramName, "");
    EXPECT_EQ(after.Webpage, "https://mail.example.com/") << "the other reference stays";
    // Deleting the programs entry rewrites the stored identifier on disk to -1, not only on
    // reading.
    EXPECT_EQ(I32At(ReadFileBytes(AccountsFilePath()), kHeaderSize + 1335), -1);
    {
        TDefaultAccountPropertiesFile defaults;
        TDefaultAccountPropertiesRecord r;
        defaults.ReadRecord(r);
        EXPECT_EQ(r.General.MailProgram, "");
        EXPECT_EQ(r.General.StoredMailProgramId, -1);
    }

    // An entry that vanished otherwise reads back empty as well.
    fs::remove(ProgramsFilePath());
    // The webpage identifier at 3032 now refers to an entry in a removed file, so reading yields
    // empty text and an empty name.
    TAccountRecord orphan = ReadAccount(1);
    EXPECT_EQ(orphan.Webpage, "");
    EXPECT_EQ(orphan.WebpageName, "");
    EXPECT_FALSE(fs::exists(ProgramsFilePath())) << "reading does not create the programs file";
}

TEST_F(AccountsFileTest, SoundFilesInTheSoundsFolderAreStoredByName)
{
    struct Case {
        std::string Set;
        std::string Stored;
        std::string Read;
    };
    // Only files directly in Home's Sounds folder, with that exact letter case, are shortened to a
    // bare name, and a bare name reads back under that folder. Subfolders, other folders and the
    // empty string are kept as given.
    const Case cases[] = {
        {Home("Sounds/ding.wav"), "ding.wav", Home("Sounds/ding.wav")},
        {"ding.wav", "ding.wav", Home("Sounds/ding.wav")},
        {Home("sounds/ding.wav"), Home("sounds/ding.wav"), Home("sounds/ding.wav")}, // paths are case-sensitive
        {Home("Sounds/more/ding.wav"), Home("Sounds/more/ding.wav"), Home("Sounds/more/ding.wav")},
        {"/usr/share/sounds/ding.wav", "/usr/share/sounds/ding.wav", "/usr/share/sounds/ding.wav"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        TGeneralAccountProperties g;
        g.SetSoundFile(SpamEvent, c.Set);
        EXPECT_EQ(g.Events[SpamEvent].SoundFile, c.Stored) << c.Set;
        EXPECT_EQ(g.SoundFile(SpamEvent), c.Read) << c.Set;
    }

    // A new account takes the defaults with full sound paths.
    TAccountRecord a;
    // InitFromDefaults expands the defaults' bare sound names into full paths under the Sounds
    // folder.
    a.InitFromDefaults();
    EXPECT_EQ(a.General.Events[NewMailEvent].SoundFile, Home("Sounds/New mail 1.wav"));
    EXPECT_EQ(a.General.Events[FriendMailEvent].SoundFile, Home("Sounds/Friend 1.wav"));
    EXPECT_TRUE(a.Active);
    EXPECT_EQ(a.IncomingPort, 110);
    EXPECT_EQ(a.OutgoingPort, 25);
}

TEST_F(AccountsFileTest, RebuildKeepsTheStartUpPasswordOnlyWhenTheHeaderCanBeTrusted)
{
    AddSample("work", "pop.example.com", "bob");
    {
        TAccountsFile f;
        // The start-up password is stored scrambled in the header area from offset 29.
        f.WriteProgramPassword("open sesame");
    }
    const std::string good = ReadFileBytes(AccountsFilePath());
    EXPECT_EQ(good.find("open sesame"), std::string::npos) << "scrambled";
    EXPECT_EQ(TProgramPassword().Get(), "open sesame");

    auto reopenAfter = [&](std::string bytes) {
        bytes[20] = 0; // not closed cleanly: the first opener rebuilds
        WriteFileBytes(AccountsFilePath(), bytes);
        return TProgramPassword().Get();
    };
    // A rebuild keeps the password and the accounts when the signature matches and the first
    // record sits right after the header.
    EXPECT_EQ(reopenAfter(good), "open sesame");
    EXPECT_EQ(ReadAccount(1).AccountName, "work");
    EXPECT_EQ(Mode(AccountsFilePath()), fs::perms::owner_read | fs::perms::owner_write) << "still private";

    std::string shifted = good;
    // Two extra bytes at 61 move the first record off the header's end, so the rebuild drops the
    // password.
    shifted.insert(kHeaderSize, "??");
    EXPECT_EQ(reopenAfter(shifted), "") << "first record not right after the header";

    std::string foreign = good;
    // Changing only the first signature byte is enough to drop the password.
    foreign[0] = 'K';
    EXPECT_EQ(reopenAfter(foreign), "") << "wrong signature";
}

TEST_F(AccountsFileTest, ProgramPasswordNeedsTheAccountsFile)
{
    // With no accounts file, Get yields an empty password and Set fails without creating the file.
    EXPECT_EQ(TProgramPassword().Get(), "");
    EXPECT_FALSE(TProgramPassword().Set("secret"));
    EXPECT_FALSE(fs::exists(AccountsFilePath()));

    { TAccountsFile f; }
    const std::string password = Utf8ToCodePage("密码") + std::string(27, 'p'); // 31 bytes, the most it holds
    EXPECT_TRUE(TProgramPassword().Set(password));
    EXPECT_EQ(TProgramPassword().Get(), password);
    // Setting the empty string clears the password.
    EXPECT_TRUE(TProgramPassword().Set(""));
    EXPECT_EQ(TProgramPassword().Get(), "");
}
