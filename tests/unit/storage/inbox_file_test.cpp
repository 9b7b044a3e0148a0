// The inbox file: views, in-place writes, removal with attachments, rebuilds and
// damaged files.
#include "storage/inbox_file.h"
#include "storage/accounts_file.h"
#include "storage/folder_moves.h"
#include "storage/uidl_file.h"

#include "app/global_names.h"
#include "support/cli_output.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <sys/resource.h>

namespace fs = std::filesystem;

namespace {

// The fields that vary between messages. Brace lists in the tests give them in this order: UIDL,
// folder, read mark, flags, received time.
struct TSample {
    std::string Uidl;
    std::uint8_t Folder = kInboxFolder;
    bool Read = false;
    std::uint16_t Flags = 0;
    TDateTime Received = 0;
};

// Each built message has a subject and one plain-text part naming its UIDL, and that part is set
// as preferred part 1. A full read can therefore check that every text came back where it belongs.
TMessageRecord MakeMessage(const TSample& s)
{
    TMessageRecord m;
    m.Status = s.Folder;
    m.SetUidl(s.Uidl);
    m.ReadMark = s.Read;
    m.Flags = s.Flags;
    m.TimeReceived = s.Received;
    m.SetHeaderText("Subject: " + s.Uidl);
    m.AddTextPart({0, 0, "Content-Type: text/plain", "text of " + s.Uidl});
    m.PreferredTextPart = 1;
    return m;
}

// Appends the samples; returns their positions.
std::vector<std::int64_t> AddMessages(TInboxFile& inbox, const std::vector<TSample>& samples)
{
    std::vector<std::int64_t> positions;
    for (const TSample& s : samples) {
        TMessageRecord m = MakeMessage(s);
        // Append stores the record's file offset in m.Position. That offset is collected for later
        // in-place writes and lookups.
        inbox.Append(m);
        positions.push_back(m.Position);
    }
    return positions;
}

// The UIDLs of the current view, read with the summary fields only.
std::vector<std::string> Listed(TInboxFile& inbox)
{
    std::vector<std::string> uidls;
    TMessageRecord m;
    // A read that leaves the stream bad or the record invalid ends the listing at once. Records
    // the view filters out never reach this loop.
    while (!inbox.AtEnd()) {
        inbox.ReadNextSelected(m, 0);
        if (!inbox.Stream.Good() || !m.IsValid())
            break;
        uidls.push_back(m.Uidl());
        inbox.GoToNext();
    }
    // Each listing ends its scan, because the tests go on to write, append or list again on the
    // same object.
    inbox.EndScan();
    return uidls;
}

// Unlike Listed, this rewinds with First() before scanning, and a bad or invalid record is skipped
// instead of ending the loop.
std::vector<std::string> UidlsOf(TUidlFile& file)
{
    std::vector<std::string> uidls;
    TUidlRecord r;
    file.First();
    while (!file.AtEnd()) {
        file.ReadNext(r);
        if (file.Stream.Good() && r.IsValid())
            uidls.push_back(r.Uidl);
        file.GoToNext();
    }
    file.EndScan();
    return uidls;
}

// Folder numbers become bit indexes of the set. Bit 127 is where records removed with DeleteAt
// show up in the view tests.
TFolderSet Folders(std::initializer_list<int> folders)
{
    TFolderSet set;
    for (int f : folders)
        set.set(static_cast<std::size_t>(f));
    return set;
}

// Reads four bytes in host byte order at a byte offset. memcpy allows any alignment, but offset
// plus 4 must lie within the string.
std::int32_t I32At(const std::string& bytes, std::size_t offset)
{
    std::int32_t v;
    std::memcpy(&v, bytes.data() + offset, 4);
    return v;
}

// Overwrites four bytes in place without changing the string's size.
void PutI32At(std::string& bytes, std::size_t offset, std::int32_t v)
{
    std::memcpy(bytes.data() + offset, &v, 4);
}

// The header lines of a corpus message (without its mbox "From " line), with CR LF.
std::string HeaderLinesOf(const std::string& file)
{
    // Skips the first line, then joins the following lines until the first empty line, which ends
    // the header block.
    std::string text = ReadFileBytes(std::string(QUORVIX_TEST_DATA) + "/" + file);
    std::string out;
    std::size_t start = text.find('\n') + 1;
    for (;;) {
        std::size_t end = text.find('\n', start);
        std::string line = text.substr(start, end - start);
        if (line.empty())
            break;
        // The separator goes before every line but the first, so the result has no trailing CR LF.
        out += (out.empty() ? "" : "\r\n") + line;
        start = end + 1;
    }
    return out;
}

// Each test gets its own temporary home, so the account-1 inbox file starts out absent.
class InboxFileTest : public ::testing::Test {
protected:
    TTempHome Home;
    std::string Inbox = InboxFilePath(1);
};

} // namespace

TEST_F(InboxFileTest, NewFileIsTheHeaderAlone)
{
    {
        TInboxFile inbox(1);
        // A missing file is created and reported through Created. Its header alone is 53 bytes,
        // which is also where the first record begins (the unclean-file test reads a record at
        // 53).
        EXPECT_TRUE(inbox.Created);
        EXPECT_EQ(inbox.Header->HeaderSize, 53);
    }
    // The object is destroyed at the end of the inner block, so these bytes are the file as it was
    // left on close.
    std::string bytes = ReadFileBytes(Inbox);
    ASSERT_EQ(bytes.size(), 53u);
    EXPECT_EQ(bytes.substr(0, 16), std::string("kdmqxinbox\0\0\0\0\0\0", 16));
    // Offsets 16 to 20 hold the version and the closed flag. Every later header byte of a new file
    // is zero.
    EXPECT_EQ(bytes.substr(16, 5), std::string("\x01\x00\x14\x00\x01", 5)) << "version 1.20, closed";
    EXPECT_EQ(bytes.substr(21), std::string(32, '\0'));
    EXPECT_EQ(Inbox, Home("Data/Mail/Inbox1.dat"));
}

TEST_F(InboxFileTest, ViewFilters)
{
    TInboxFile inbox(1);
    std::vector<std::int64_t> at = AddMessages(inbox, {{"in-unread", 0, false, 0, 100},
                                                       {"in-spam-read", 0, true, kSpamFlag, 200},
                                                       {"deleted-friend", 1, false, kFromFriendFlag, 300},
                                                       {"killed-unread", 2, false, kSpamFlag, 400},
                                                       {"killed-read", 2, true, kComplaintSentFlag, 500},
                                                       {"removed", 2, false, 0, 600}});
    // The sixth record is removed after being appended. It then appears only in a view of folder
    // 127, as the last case shows.
    inbox.DeleteAt(at[5]);

    struct TCase {
        TFolderSet Folders;
        bool MarkFilter;
        std::uint16_t MarkMask;
        bool RecentFilter;
        TDateTime Since;
        bool UnreadOnly;
        std::vector<std::string> Expected;
    };
    // Worked cases: mask 0xFFFF lists the spam, friend and spam records but not killed-read, whose
    // complaint-sent bit lies outside the counted bits. Since 300 keeps received times 300, 400
    // and 500, so the bound is inclusive. Unread-only over folders 0 to 2 skips both read records
    // and the removed one.
    const TCase cases[] = {
        {Folders({2}), false, 0, false, 0, true, {"killed-unread"}},
        {Folders({0, 1}), false, 0, false, 0, false, {"in-unread", "in-spam-read", "deleted-friend"}},
        {Folders({0, 1, 2}), true, 0xFFFF, false, 0, false, {"in-spam-read", "deleted-friend", "killed-unread"}},
        {Folders({0, 1, 2}), true, kSpamFlag, false, 0, false, {"in-spam-read", "killed-unread"}},
        {Folders({0, 1, 2}), true, kComplaintSentFlag, false, 0, false, {}}, // only bits 1, 2, 4 count
        {Folders({0, 1, 2}), false, 0, true, 300, false, {"deleted-friend", "killed-unread", "killed-read"}},
        {Folders({0, 1, 2}), false, 0, false, 0, true, {"in-unread", "deleted-friend", "killed-unread"}},
        {Folders({127}), false, 0, false, 0, false, {"removed"}},
    };
    for (const TCase& c : cases) {
        inbox.SetView(c.Folders, c.MarkFilter, c.MarkMask, c.RecentFilter, c.Since, c.UnreadOnly);
        // On failure, only the tail of the bit string is printed; to_string writes bit 0 last, so
        // the low folder numbers appear there.
        EXPECT_EQ(Listed(inbox), c.Expected) << c.Folders.to_string().substr(120);
    }
    // With no filter, every live record is listed in file order: five of the six, because the
    // removed one is left out.
    inbox.ResetView();
    EXPECT_EQ(Listed(inbox),
              (std::vector<std::string>{"in-unread", "in-spam-read", "deleted-friend", "killed-unread", "killed-read"}));
}

TEST_F(InboxFileTest, InPlaceWritesChangeOnlyTheirField)
{
    TInboxFile inbox(1);
    // Only the first record is written. The second one follows it, so a write spilling past the
    // first record shows up as a changed byte outside the field.
    std::int64_t p = AddMessages(inbox, {{"a"}, {"b", 1, true, kSpamFlag}})[0];
    struct TCase {
        const char* Name;
        std::function<void()> Write;
        std::size_t Offset, Size;
    };
    // Offsets are counted from the record's start: folder at 2, an 8-byte time at 3, read mark at
    // 11, flags at 12 to 13, a 128-byte UIDL field at 14, and the preferred part at 161 to 162.
    const TCase cases[] = {
        {"time", [&] { inbox.SetTimeReceivedAt(45123.75, p); }, 3, 8},
        {"read mark", [&] { inbox.SetReadMarkAt(true, p); }, 11, 1},
        {"flags", [&] { inbox.SetFlagsAt(kSuspiciousFlag | kErrorMessageSentFlag, p); }, 12, 2},
        {"uidl", [&] { inbox.SetUidlAt("new-uidl", p); }, 14, 128},
        {"preferred part", [&] { inbox.SetPreferredTextPartAt(7, p); }, 161, 2},
        {"folder", [&] { inbox.SetStatusAt(kKilledFolder, p); }, 2, 1},
    };
    for (const TCase& c : cases) {
        std::string before = ReadFileBytes(Inbox);
        c.Write();
        std::string after = ReadFileBytes(Inbox);
        ASSERT_EQ(after.size(), before.size()) << c.Name;
        // Every byte outside the field's range is compared, including the file header and the
        // second record. Bytes inside the field may change freely.
        for (std::size_t i = 0; i < after.size(); ++i) {
            bool inField = i >= p + c.Offset && i < p + c.Offset + c.Size;
            if (!inField) {
                ASSERT_EQ(after[i], before[i]) << c.Name << " changed byte " << i;
            }
        }
        // Each write must also change something, so a write that leaves the file as it was fails
        // here.
        EXPECT_NE(after, before) << c.Name;
    }
    // The values left by all six writes are read back three ways: through the summary, the
    // single-field readers and a full read. The record must still read as valid afterwards.
    TMessageSummary s = inbox.ReadSummaryAt(p);
    EXPECT_EQ(s.Folder, kKilledFolder);
    EXPECT_TRUE(s.ReadMark);
    EXPECT_EQ(s.Flags, kSuspiciousFlag | kErrorMessageSentFlag);
    EXPECT_TRUE(inbox.ReadMarkAt(p));
    EXPECT_EQ(inbox.FlagsAt(p), kSuspiciousFlag | kErrorMessageSentFlag);
    TMessageRecord m;
    inbox.ReadSelectedAt(m, kReadPreferredPart, p);
    EXPECT_EQ(m.Uidl(), "new-uidl");
    EXPECT_EQ(m.TimeReceived, 45123.75);
    EXPECT_EQ(m.PreferredTextPart, 7);
    EXPECT_TRUE(m.IsValid());
}

TEST_F(InboxFileTest, FindByUidlSearchesInboxAndDeletedOnly)
{
    TInboxFile inbox(1);
    std::vector<std::int64_t> at =
        AddMessages(inbox, {{"killed", 2}, {"inbox", 0}, {"deleted", 1}, {"removed", 0}, {"inbox", 1}});
    // The "removed" record still carries its UIDL, so the search must pass over removed records.
    inbox.DeleteAt(at[3]);
    // The view is narrowed to the killed folder alone. FindByUidl must search by its own folders
    // and leave this view as it was.
    inbox.SetView(Folders({2}), false, 0, false, 0, false);
    // Two records carry "inbox". The one in folder 0 comes earlier in file order and wins over the
    // deleted one.
    EXPECT_EQ(inbox.FindByUidl("inbox"), at[1]) << "the first of two";
    EXPECT_EQ(inbox.FindByUidl("deleted"), at[2]);
    EXPECT_EQ(inbox.FindByUidl("killed"), -1);
    EXPECT_EQ(inbox.FindByUidl("removed"), -1);
    EXPECT_EQ(inbox.FindByUidl("INBOX"), -1) << "case-sensitive";
    EXPECT_EQ(inbox.FindByUidl(""), -1);
    EXPECT_EQ(inbox.ViewFolders, Folders({2})) << "the caller's view is kept";
}

TEST_F(InboxFileTest, ClearFolderRemovesRecordsAndTheirAttachmentFiles)
{
    std::string folder = Home("Data/Mail/Attachments/1/");
    fs::create_directories(folder);
    // Three files sit in account 1's attachments folder and one sits outside it. gone2's name
    // starts with gone1's, so each file must be matched by its whole name.
    const std::string kept = folder + "2406101200", gone1 = folder + "2406101201", gone2 = folder + "2406101201_1";
    const std::string outside = Home("Data/Accounts.dat");
    for (const std::string& f : {kept, gone1, gone2, outside})
        WriteFileBytes(f, "data");

    TInboxFile inbox(1);
    auto add = [&](const std::string& uidl, std::uint8_t f, std::vector<std::string> files) {
        TMessageRecord m = MakeMessage({uidl, f});
        for (const std::string& name : files)
            m.AddAttachmentPart({0, 0, "Content-Type: application/octet-stream", name});
        inbox.Append(m);
    };
    add("in", kInboxFolder, {kept});
    add("del-1", kDeletedFolder, {gone1, folder + "missing"});
    add("killed", kKilledFolder, {});
    // del-2 also names a file outside the folder, plus a path that climbs back out with "..". Both
    // must survive the clear. The missing file named by del-1 must not stop the clear.
    add("del-2", kDeletedFolder, {gone2, outside, folder + "../1/../../Accounts.dat"});
    // The counts are set by hand (one inbox, two deleted, one killed), so the test can show that
    // ClearFolder leaves them untouched.
    const TFolderCounts totals{1, 2, 1}, unread{1, 2, 1};
    inbox.WriteFolderCounts(totals, unread);

    inbox.ClearFolder(kDeletedFolder);

    EXPECT_FALSE(fs::exists(gone1));
    EXPECT_FALSE(fs::exists(gone2));
    EXPECT_TRUE(fs::exists(kept));
    EXPECT_TRUE(fs::exists(outside)) << "only files in the attachments folder are deleted";
    // The two cleared records now count as removed. The header keeps that number as the 4-byte
    // integer at offset 33.
    EXPECT_EQ(inbox.ReadDeletedCount(), 2u);
    inbox.ResetView();
    EXPECT_EQ(Listed(inbox), (std::vector<std::string>{"in", "killed"}));
    TFolderCounts t{}, u{};
    inbox.ReadFolderCounts(t, u);
    EXPECT_EQ(t, totals) << "the counts belong to the main window";
    EXPECT_EQ(u, unread);
    EXPECT_EQ(I32At(ReadFileBytes(Inbox), 33), 2);
}

TEST_F(InboxFileTest, OldVersionIsRebuiltWithDecodedHeadersAndCounts)
{
    // This header's subject is an encoded word, which the rebuild of an older file is expected to
    // decode.
    const std::string header = HeaderLinesOf("gb2312_subject.eml");
    ASSERT_NE(header.find("Subject: =?gb2312?q?"), std::string::npos);
    {
        TInboxFile inbox(1);
        std::vector<std::int64_t> at = AddMessages(
            inbox, {{"m1"}, {"m2", kDeletedFolder, true}, {"m3", kKilledFolder}, {"m4", kInboxFolder, true}});
        // m4 is removed before the file is made old, so the rebuild finds four live records, not
        // five.
        inbox.DeleteAt(at[3]);
        TMessageRecord encoded = MakeMessage({"m5", kInboxFolder, true});
        encoded.SetHeaderText(header);
        inbox.Append(encoded);
        TUidlFile uidl(1);
        // The UIDL file receives every message's UIDL plus one that no message carries.
        for (const char* u : {"m1", "m2", "m3", "m4", "m5", "elsewhere"}) {
            TUidlRecord r;
            r.SetUidl(u);
            uidl.Append(r);
        }
    }
    // The file as version 1.10 wrote it: closed cleanly, counts it kept itself.
    std::string bytes = ReadFileBytes(Inbox);
    // Bytes 18 and 19 hold the minor version, so writing 10 makes it 1.10. Setting every 4-byte
    // count field from 29 to 52 to 77 lets the test see that the counts are recomputed, not kept.
    bytes[18] = 10;
    for (std::size_t offset = 29; offset < 53; offset += 4)
        PutI32At(bytes, offset, 77);
    WriteFileBytes(Inbox, bytes);

    TInboxFile inbox(1);
    bytes = ReadFileBytes(Inbox);
    EXPECT_EQ(bytes.substr(16, 4), std::string("\x01\x00\x14\x00", 4)) << "now 1.20";
    TFolderCounts totals{}, unread{};
    inbox.ReadFolderCounts(totals, unread);
    // Recounted from the records: inbox m1 (unread) and m5 (read), deleted m2 (read), killed m3
    // (unread). m4 is removed and not counted, which gives unread {1, 0, 1}.
    EXPECT_EQ(totals, (TFolderCounts{2, 1, 1}));
    EXPECT_EQ(unread, (TFolderCounts{1, 0, 1}));
    // The rebuild writes the records anew without removed ones, so four remain and the removed
    // count drops to zero.
    EXPECT_EQ(inbox.ReadRecordCount(), 4u);
    EXPECT_EQ(inbox.ReadDeletedCount(), 0u);

    TMessageRecord m;
    inbox.ReadSelectedAt(m, kReadHeaderText, inbox.FindByUidl("m5"));
    const std::string subject = "\xC6\xFB\xB3\xB5\xA1\xA2\xBD\xBB\xCD\xA8\xD0\xD0\xD2\xB5MBA"; // 汽车、交通行业MBA
    EXPECT_EQ(m.Subject(), subject);
    EXPECT_EQ(m.From(), "ike <bearike@sohu.com>");
    // No encoded word is left in the stored header, yet the parsed field count matches the
    // original. Decoding therefore stays within each field.
    EXPECT_EQ(m.HeaderText().find("=?"), std::string::npos);
    THeaderList original;
    original.Parse(header);
    EXPECT_EQ(m.Headers().Fields.size(), original.Fields.size()) << "line structure kept";

    // The UIDL rebuild followed: killed and unknown messages count as new again.
    TUidlFile uidl(1);
    EXPECT_EQ(UidlsOf(uidl), (std::vector<std::string>{"m1", "m2", "m5"}));
}

TEST_F(InboxFileTest, UncleanCurrentFileIsRecountedButNotDecoded)
{
    const std::string encoded = "Subject: =?utf-8?B?5L2g5aW9?=";
    {
        TInboxFile inbox(1);
        TMessageRecord m = MakeMessage({"a"});
        m.SetHeaderText(encoded);
        inbox.Append(m);
        // The totals are also set to wrong values, so on reopening both arrays must be recounted
        // from the single inbox record.
        inbox.WriteFolderCounts({5, 5, 5}, {0, -1, 0}); // a negative unread count: not closed cleanly
    }
    TInboxFile inbox(1);
    TFolderCounts totals{}, unread{};
    inbox.ReadFolderCounts(totals, unread);
    // The counts come from the one unread inbox message. Its header stays encoded, because only
    // the version rebuild decodes headers.
    EXPECT_EQ(totals, (TFolderCounts{1, 0, 0}));
    EXPECT_EQ(unread, (TFolderCounts{1, 0, 0}));
    TMessageRecord m;
    // The only record starts right after the 53-byte header.
    inbox.ReadSelectedAt(m, kReadHeaderText, 53);
    EXPECT_EQ(m.HeaderText(), encoded);
}

TEST_F(InboxFileTest, DamagedFilesAreScannedWithinTheirBytes)
{
    std::vector<std::int64_t> at;
    {
        TInboxFile inbox(1);
        at = AddMessages(inbox, {{"a"}, {"b"}, {"c"}, {"d"}});
    }
    const std::string good = ReadFileBytes(Inbox);
    // d is the offset of the last record, which most cases damage. The end-mark case instead
    // changes the byte two before d, which belongs to record c.
    const std::size_t d = static_cast<std::size_t>(at[3]);
    struct TCase {
        const char* Name;
        std::function<void(std::string&)> Damage;
        std::vector<std::string> Listed;
    };
    // Within record d, the part count sits at 159 to 160 and the text length table starts at 167.
    // Cuts, bad lengths and a huge part count drop d and keep a to c. The wrong end mark drops c
    // but still lists d after it.
    const TCase cases[] = {
        {"cut in the text", [](std::string& b) { b.resize(b.size() - 5); }, {"a", "b", "c"}},
        {"cut in the fixed part", [&](std::string& b) { b.resize(d + 100); }, {"a", "b", "c"}},
        {"cut in the length table", [&](std::string& b) { b.resize(d + 167); }, {"a", "b", "c"}},
        {"huge text length", [&](std::string& b) { PutI32At(b, d + 167, 0x7FFFFFF0); }, {"a", "b", "c"}},
        {"negative text length", [&](std::string& b) { PutI32At(b, d + 167, -400); }, {"a", "b", "c"}},
        {"huge part count", [&](std::string& b) { b[d + 159] = b[d + 160] = '\xFF'; }, {"a", "b", "c"}},
        {"wrong end mark", [&](std::string& b) { b[d - 2] = 'x'; }, {"a", "b", "d"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        std::string bytes = good;
        c.Damage(bytes);
        WriteFileBytes(Inbox, bytes);
        // Each case writes the damaged bytes and then opens the file afresh, listing every folder.
        TInboxFile inbox(1);
        inbox.ResetView();
        EXPECT_EQ(Listed(inbox), c.Listed);

        // Reading the damaged record with every text neither succeeds nor allocates what
        // the file does not hold.
        rusage before{};
        getrusage(RUSAGE_SELF, &before);
        TMessageRecord m;
        inbox.ReadSelectedAt(m, kReadRuleDescription | kReadHeaderText | kReadAllParts | kReadAttachments,
                             static_cast<std::int64_t>(d));
        rusage after{};
        getrusage(RUSAGE_SELF, &after);
        EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 64 * 1024) << "kilobytes";
        // In the end-mark case record d is intact, so its read may succeed. In every other case
        // the read must not yield a good stream and a valid record.
        if (c.Listed.back() != "d") {
            EXPECT_FALSE(inbox.Stream.Good() && m.IsValid());
        }

        // The stream stays usable for an append after the scan.
        inbox.ResetView();
        // The listing runs the scan to its end over the damage before the append is tried.
        Listed(inbox);
        TMessageRecord e = MakeMessage({"e"});
        inbox.Append(e);
        EXPECT_TRUE(inbox.Stream.Good());
    }
}

TEST_F(InboxFileTest, SummaryScansFrameRecordsAcrossWindows)
{
    // Records far larger than a read window, a length table spanning windows, and
    // small records between them.
    std::vector<std::string> expected;
    {
        TInboxFile inbox(1);
        // Every seventh message from 7 on gets a text of about 300000 bytes. Message 20 gets 30000
        // one-byte parts, so its length table is long. Folders cycle 0, 1, 2.
        for (int i = 0; i < 40; ++i) {
            TMessageRecord m = MakeMessage({"m" + std::to_string(i), static_cast<std::uint8_t>(i % 3)});
            if (i % 7 == 0 && i > 0)
                m.AddTextPart({0, 0, "", std::string(300000 + i, 'x')});
            if (i == 20)
                for (int part = 0; part < 30000; ++part)
                    m.AddTextPart({0, 0, "", "p"});
            inbox.Append(m);
            expected.push_back(m.Uidl());
        }
    }
    TInboxFile inbox(1);
    inbox.ResetView();
    EXPECT_EQ(Listed(inbox), expected);
    // Two successive searches must return the same position, so a search leaves no state behind
    // that changes the next one.
    EXPECT_EQ(inbox.FindByUidl("m39"), inbox.FindByUidl("m39")) << "found again after a scan";
    EXPECT_GT(inbox.FindByUidl("m39"), 0);

    // An in-place write through the file object, to a record ahead of a summary scan
    // (so in the window it read), is seen by that scan.
    const std::int64_t m6 = inbox.FindByUidl("m6");
    // The view holds unread messages of folder 0, where i % 3 == 0: m0, m3, and so on up to m39.
    inbox.SetView(Folders({0}), false, 0, false, 0, true);
    TMessageRecord m;
    inbox.ReadNextSelected(m, 0);
    ASSERT_EQ(m.Uidl(), "m0");
    // m6 is marked read after the scan has read m0 and before it reaches m6. The rest of the
    // listing therefore skips from m3 to m9.
    inbox.SetReadMarkAt(true, m6);
    inbox.GoToNext();
    EXPECT_EQ(Listed(inbox), (std::vector<std::string>{"m3", "m9", "m12", "m15", "m18", "m21", "m24", "m27", "m30",
                                                        "m33", "m36", "m39"}));
}

TEST_F(InboxFileTest, SummaryReadsAfterWritesOfTheSameObjectAreFresh)
{
    // The main window moves a message and reads its summary again on one object: the
    // read must not come from the window read ahead before the write.
    TInboxFile inbox(1);
    std::vector<std::int64_t> at = AddMessages(inbox, {{"a"}, {"b"}, {"c"}, {"d"}});
    TMessageRecord m;
    // Reads only the summary fields and returns the stored folder byte.
    auto summary = [&](std::int64_t position) {
        inbox.ReadSelectedAt(m, 0, position);
        return m.Status;
    };
    for (std::int64_t p : at)
        ASSERT_EQ(summary(p), kInboxFolder);

    // Each write follows a summary read whose window holds the record written.
    summary(at[0]);
    inbox.SetStatusAt(kDeletedFolder, at[1]);
    EXPECT_EQ(summary(at[1]), kDeletedFolder) << "SetStatusAt";

    summary(at[0]);
    inbox.DeleteAt(at[2]);
    // A removed record's status reads as the record base's kDeleted value, not as one of the
    // folders.
    EXPECT_EQ(summary(at[2]), TManyRecordsDataFileRecord::kDeleted) << "DeleteAt";

    summary(at[0]);
    inbox.DeleteMessageAt(at[3]);
    EXPECT_EQ(summary(at[3]), TManyRecordsDataFileRecord::kDeleted) << "DeleteMessageAt";

    summary(at[0]);
    TMessageRecord replacement = MakeMessage({"A", kKilledFolder, true, kSpamFlag});
    // The replacement's UIDL has the same length as "a", so it overwrites at at[0]. Folder, UIDL
    // and flags all change at once.
    inbox.WriteAt(replacement, at[0]); // same length as "a"
    inbox.ReadSelectedAt(m, 0, at[0]);
    EXPECT_EQ(m.Status, kKilledFolder) << "WriteAt";
    EXPECT_EQ(m.Uidl(), "A");
    EXPECT_EQ(m.Flags, kSpamFlag);

    // An append after a summary read that reached the end of the file.
    summary(at[0]);
    TMessageRecord e = MakeMessage({"e"});
    inbox.Append(e);
    inbox.ReadSelectedAt(m, 0, e.Position);
    EXPECT_EQ(m.Uidl(), "e") << "Append";
    EXPECT_TRUE(m.IsValid());

    // A folder move of a record ahead of a running summary scan is seen by that scan.
    TMessageRecord f = MakeMessage({"f"});
    inbox.Append(f);
    // b goes back to the inbox, so the folder-0 view holds b, e and f. a is killed, and c and d
    // are removed.
    inbox.SetStatusAt(kInboxFolder, at[1]);
    inbox.SetView(Folders({0}), false, 0, false, 0, false);
    inbox.ReadNextSelected(m, 0);
    ASSERT_EQ(m.Uidl(), "b");
    inbox.SetStatusAt(kKilledFolder, f.Position);
    inbox.GoToNext();
    EXPECT_EQ(Listed(inbox), std::vector<std::string>{"e"}) << "f was moved out of the view";
}

TEST_F(InboxFileTest, NewRuleDescriptionsKeepEveryOtherRecord)
{
    // The home quorvix-cli lists: one account, whose inbox the test fills.
    std::int32_t account;
    {
        // After Add the record carries its Id, which becomes the inbox number. The accounts file
        // closes at the end of the block, before the inbox is filled.
        TAccountsFile accounts;
        TAccountRecord record;
        record.AccountName = "ann";
        ASSERT_TRUE(accounts.Add(record));
        account = record.Id;
    }
    const std::vector<std::string> uidls = {"a", "b", "c", "d"};
    std::vector<std::int64_t> at;
    {
        TInboxFile inbox(account);
        for (const std::string& uidl : uidls) {
            TMessageRecord m = MakeMessage({uidl});
            m.SetRuleDescription("rule " + uidl);
            m.AddAttachmentPart({0, 0, "Content-Type: image/png", "/nowhere/" + uidl + ".png"});
            // AppendMessage also keeps the header counts, which each reopen below expects to show
            // four inbox messages.
            AppendMessage(inbox, m);
            at.push_back(m.Position);
        }
    }
    // Each step: the message, its new reason and whether the record stays where it is.
    struct TStep {
        int Message;
        std::string Reason;
        bool InPlace;
    };
    // A reason of the same length keeps the record in place, as with "rule D" against "rule d".
    // Any change in length moves it, whether longer, shorter or down to empty.
    const TStep steps[] = {
        {1, "rule x", true},                          // same length
        {1, "a much longer reason than before", false}, // grows
        {0, "", false},                               // shrinks to nothing
        {2, std::string(300, 'r'), false},            // grows again
        {2, "r", false},                              // shrinks
        {3, "rule D", true},
    };
    const std::vector<std::int64_t> original = at;
    std::vector<std::string> reasons = {"rule a", "rule b", "rule c", "rule d"};
    for (const TStep& step : steps) {
        std::int64_t before = at[step.Message];
        {
            TInboxFile inbox(account);
            // SetRuleDescriptionAt returns the record's position after the change, and later reads
            // and writes use it. A fresh object per step, plus Flush, puts the change in the file
            // before it is reopened.
            at[step.Message] = inbox.SetRuleDescriptionAt(step.Reason, before);
            inbox.Flush();
        }
        reasons[step.Message] = step.Reason;
        EXPECT_EQ(at[step.Message] == before, step.InPlace) << step.Reason;
        ASSERT_GE(at[step.Message], 0);

        // Reopened, every record reads whole with its own texts.
        TInboxFile inbox(account);
        TFolderCounts totals, unread;
        inbox.ReadFolderCounts(totals, unread);
        // A moved record must not be counted twice, so the inbox total stays at four after every
        // step.
        EXPECT_EQ(totals[kInboxFolder], 4);
        for (std::size_t i = 0; i < uidls.size(); ++i) {
            TMessageRecord m;
            inbox.ReadSelectedAt(m, kReadRuleDescription | kReadHeaderText | kReadAllParts | kReadAttachments, at[i]);
            ASSERT_TRUE(m.IsValid()) << uidls[i];
            EXPECT_EQ(m.Status, kInboxFolder);
            EXPECT_EQ(m.Uidl(), uidls[i]);
            EXPECT_EQ(m.RuleDescription(), reasons[i]);
            EXPECT_EQ(m.HeaderText(), "Subject: " + uidls[i]);
            ASSERT_EQ(m.Attachments().size(), 1u);
            EXPECT_EQ(m.Attachments()[0].FileName, "/nowhere/" + uidls[i] + ".png");
        }
    }

    // quorvix-cli lists each message once, with its reason.
    const TRunResult listed = RunCli(Home.Folder(), {"messages", "list"});
    ASSERT_EQ(listed.ExitCode, 0) << listed.Err;
    std::multiset<std::string> seen;
    // Row field 1 is the position, field 2 the folder and field 5 the UIDL. Each UIDL must appear
    // once, at its latest position.
    for (const auto& fields : OutputRows(listed.Out)) {
        ASSERT_GE(fields.size(), 6u);
        seen.insert(fields[5]);
        EXPECT_EQ(std::stoll(fields[1]), at[std::find(uidls.begin(), uidls.end(), fields[5]) - uidls.begin()]);
    }
    EXPECT_EQ(seen, std::multiset<std::string>(uidls.begin(), uidls.end()));

    // A kill queued with the position a message had before it moved still reaches it.
    {
        TInboxFile inbox(account);
        // CurrentPositionOf follows a UIDL from a stale position to the record's current place. An
        // unchanged position comes back as it is, and an unknown UIDL gives -1.
        EXPECT_EQ(inbox.CurrentPositionOf("c", original[2]), at[2]);
        EXPECT_EQ(inbox.CurrentPositionOf("d", at[3]), at[3]);
        EXPECT_EQ(inbox.CurrentPositionOf("z", original[2]), -1);
        KillStoredMessage(inbox, inbox.CurrentPositionOf("c", original[2]), 1);
    }
    int killed = 0;
    for (const auto& fields : OutputRows(RunCli(Home.Folder(), {"messages", "list"}).Out))
        killed += fields[5] == "c" && fields[2] == "2" && std::stoll(fields[1]) == at[2];
    EXPECT_EQ(killed, 1);

    // A removed record is no longer written to.
    TInboxFile inbox(account);
    // The record at c's first position was removed by a move, so writing there returns -1 and
    // changes nothing.
    EXPECT_EQ(inbox.SetRuleDescriptionAt("again", original[2]), -1);
}

TEST_F(InboxFileTest, ListTextsAreWhatAFullReadGives)
{
    // Header texts the field rule meets: repeated and folded fields, other case, a
    // continuation after a field of another name, no subject, empty values.
    const std::vector<std::string> headers = {
        "From: a@example.com\r\nSubject: one",
        "FROM:  b@example.com \r\nsubject: two\r\n  folded\r\nX-Other: x\r\n continued",
        "From: c@example.com\r\nFrom: second@example.com\r\nSubject:\r\n late",
        "Received: from x\r\n From: not a field\r\nTo: d@example.com",
        "Subject:\r\nFrom:",
        "",
        HeaderLinesOf("corpus/0035.eml"),
    };
    TInboxFile inbox(1);
    std::vector<std::int64_t> positions;
    for (std::size_t i = 0; i < headers.size(); ++i) {
        TMessageRecord m = MakeMessage({"m" + std::to_string(i), static_cast<std::uint8_t>(i % 3)});
        m.SetHeaderText(headers[i]);
        // Odd-numbered messages get a reason, so the others must read back an empty one.
        if (i % 2)
            m.SetRuleDescription("reason " + std::to_string(i));
        if (i == 3)
            m.AddAttachmentPart({0, 0, "Content-Type: application/pdf", "/nowhere/file"});
        inbox.Append(m);
        positions.push_back(m.Position);
    }
    // Another object appends after this one mapped the file; compaction replaces the file.
    auto check = [&](const char* when) {
        // Positions are asked in reverse file order, plus one far past the end. The callback's
        // index refers to the request's order, not the file's.
        std::vector<std::int64_t> asked(positions.rbegin(), positions.rend());
        asked.push_back(std::int64_t{1} << 40); // beyond the end of the file
        std::vector<std::array<std::string, 3>> texts(asked.size());
        inbox.ReadListTexts(asked, [&](std::size_t i, std::string from, std::string subject, std::string reason) {
            texts[i] = {from, subject, reason};
        });
        for (std::size_t i = 0; i + 1 < asked.size(); ++i) {
            TMessageRecord full;
            inbox.ReadSelectedAt(full, kReadRuleDescription | kReadHeaderText, asked[i]);
            EXPECT_EQ(texts[i], (std::array<std::string, 3>{full.From(), full.Subject(), full.RuleDescription()}))
                << when << " " << i;
        }
        // The position beyond the file must leave its entry empty.
        EXPECT_EQ(texts.back(), (std::array<std::string, 3>{})) << when;
    };
    check("first");
    {
        TInboxFile other(1);
        TMessageRecord m = MakeMessage({"late"});
        m.SetHeaderText("From: late@example.com\r\nSubject: appended elsewhere");
        other.Append(m);
        // This record is added by another object after inbox mapped the file, so the next check
        // reads past the size inbox first saw.
        positions.push_back(m.Position);
    }
    check("after an append through another object");
    // Removing the first record and compacting shifts every later record, so positions are
    // collected again from a fresh scan. Seven headers plus "late" minus the removed one leaves
    // seven.
    inbox.DeleteAt(positions[0]);
    inbox.Compact();
    positions.clear();
    inbox.ResetView();
    TMessageRecord m;
    while (!inbox.AtEnd()) {
        inbox.ReadNextSelected(m, 0);
        positions.push_back(m.Position);
        inbox.GoToNext();
    }
    ASSERT_EQ(positions.size(), headers.size());
    check("after compaction");
}

TEST_F(InboxFileTest, AKeptMappingSeesWhatOtherObjectsDid)
{
    // The window's file object keeps its mapping between scans; checks and compaction
    // work through objects of their own, another process through its own file.
    TInboxFile kept(1);
    // c lies in the deleted folder, so the folder-0 view and the all-folders view list different
    // records.
    AddMessages(kept, {{"a"}, {"b"}, {"c", kDeletedFolder}, {"d"}});
    kept.ResetView();
    ASSERT_EQ(Listed(kept), (std::vector<std::string>{"a", "b", "c", "d"}));

    struct TChange {
        const char* What;
        std::function<void(TInboxFile&)> Make;
    };
    // The changes build on each other in order. The second compaction has nothing to drop and
    // leaves the file the same size, yet the kept object must still see the file replaced.
    const TChange changes[] = {
        {"records appended", [](TInboxFile& other) { AddMessages(other, {{"e"}, {"f", kKilledFolder}}); }},
        {"a folder set in place",
         [](TInboxFile& other) { other.SetStatusAt(kKilledFolder, other.FindByUidl("a")); }},
        {"a record removed", [](TInboxFile& other) { other.DeleteAt(other.FindByUidl("b")); }},
        {"the file compacted", [](TInboxFile& other) { other.Compact(); }},
        {"appended to the compacted file", [](TInboxFile& other) { AddMessages(other, {{"g"}}); }},
        {"compacted to the same size", [](TInboxFile& other) { other.Compact(); }},
        {"a folder set in place in the new file",
         [](TInboxFile& other) { other.SetStatusAt(kKilledFolder, other.FindByUidl("d")); }},
    };
    for (const TChange& change : changes) {
        {
            TInboxFile other(1);
            change.Make(other);
        }
        // A freshly opened reading object is the reference. The kept object must list the same
        // records in both views.
        TInboxFile fresh(1, TOpenFor::Reading);
        for (const TFolderSet& folders : {Folders({0}), Folders({0, 1, 2})}) {
            fresh.SetView(folders, false, 0, false, 0, false);
            kept.SetView(folders, false, 0, false, 0, false);
            EXPECT_EQ(Listed(kept), Listed(fresh)) << change.What;
        }
        // The texts of the list come from the same mapping, at the record's place now.
        fresh.ResetView();
        std::int64_t d = -1;
        // d's current position is found through the fresh object, because the removal and
        // compactions move it.
        for (TMessageRecord m; d < 0 && !fresh.AtEnd(); fresh.GoToNext()) {
            fresh.ReadNextSelected(m, 0);
            if (m.Uidl() == "d")
                d = m.Position;
        }
        std::string subject;
        // The kept object must take d's list text from d's current place in the file.
        kept.ReadListTexts(std::vector<std::int64_t>{d},
                           [&](std::size_t, std::string, std::string text, std::string) { subject = text; });
        EXPECT_EQ(subject, "d") << change.What;
    }
}
