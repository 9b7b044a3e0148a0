// The UIDL file: its bytes, lookups, clearing and the pruning rebuild.
#include "storage/uidl_file.h"

#include "storage/inbox_file.h"

#include "app/global_names.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// Appends one record per UIDL in list order; each Append sets the record's Position.
void AddUidls(TUidlFile& file, std::initializer_list<const char*> uidls)
{
    for (const char* u : uidls) {
        TUidlRecord r;
        r.SetUidl(u);
        file.Append(r);
    }
}

// Scans from First until AtEnd and keeps each record that read without a stream error and is
// valid, so deleted entries are left out.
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

class UidlFileTest : public ::testing::Test {
protected:
    TTempHome Home;
    // Account 7's UIDL file is the one under test in every case.
    std::string Uidl = UidlFilePath(7);
};

} // namespace

TEST_F(UidlFileTest, NewFileAndOneRecordByteForByte)
{
    {
        TUidlFile file(7);
        EXPECT_EQ(file.AccountId(), 7);
        std::string header = ReadFileBytes(Uidl);
        // A new file is its 29-byte header alone: a 16-byte padded signature, a four-byte 1, byte
        // 20 at 0 while the file is open, and eight zero bytes.
        ASSERT_EQ(header.size(), 29u);
        EXPECT_EQ(header, std::string("kdmqxuidl\0\0\0\0\0\0\0" "\x01\x00\x00\x00" "\x00" "\0\0\0\0" "\0\0\0\0", 29));

        AddUidls(file, {"abc"});
        std::string bytes = ReadFileBytes(Uidl);
        // One record for "abc" takes 11 bytes: three opening bytes, a two-byte length of 3 + 1 =
        // 4, the text with its zero, and two closing bytes; a record is therefore 7 bytes plus its
        // stored length.
        ASSERT_EQ(bytes.size(), 40u);
        EXPECT_EQ(bytes.substr(29), std::string("\x79\x63\x00\x04\x00\x61\x62\x63\x00\x7A\x63", 11));
        EXPECT_EQ(file.ReadRecordCount(), 1u);
    }
    EXPECT_EQ(ReadFileBytes(Uidl)[20], 1) << "closed by its last user";
    EXPECT_EQ(Uidl, Home("Data/Mail/Uidl7.dat"));

    TUidlRecord empty;
    empty.SetUidl("");
    // An empty UIDL still stores its closing zero, so its length is 1.
    EXPECT_EQ(empty.UidlLength, 1);
}

TEST_F(UidlFileTest, FindUidlIsExactAndSkipsDeletedEntries)
{
    TUidlFile file(7);
    AddUidls(file, {"abc", "def", "abc"});
    std::int64_t first = file.FindUidl("abc");
    // The first record sits right after the 29-byte header.
    EXPECT_EQ(first, 29);
    // Matching is exact: neither another case nor a prefix finds a record.
    EXPECT_EQ(file.FindUidl("ABC"), -1);
    EXPECT_EQ(file.FindUidl("ab"), -1);
    // Once the first copy is deleted, FindUidl skips it and reaches the third record, at 29 + 11 +
    // 11 = 51.
    file.DeleteAt(first);
    EXPECT_EQ(file.FindUidl("abc"), 29 + 11 + 11) << "the later copy";
    file.DeleteAt(file.FindUidl("abc"));
    EXPECT_EQ(file.FindUidl("abc"), -1);
    EXPECT_EQ(file.FindUidl("def"), 29 + 11);
    // Both deletions are counted, and the records stay in the file.
    EXPECT_EQ(file.ReadDeletedCount(), 2u);
    EXPECT_TRUE(file.Stream.Good());
}

TEST_F(UidlFileTest, ClearLeavesAFreshHeader)
{
    TUidlFile file(7);
    auto stamp = std::filesystem::last_write_time(Uidl);
    file.Clear();
    EXPECT_EQ(std::filesystem::last_write_time(Uidl), stamp) << "a file with its header alone is left alone";

    AddUidls(file, {"a", "b"});
    // With records present, Clear cuts the file back to its 29-byte header and the record count to
    // 0.
    file.Clear();
    EXPECT_EQ(ReadFileBytes(Uidl).size(), 29u);
    EXPECT_EQ(file.ReadRecordCount(), 0u);
    AddUidls(file, {"c"}); // still usable
    EXPECT_EQ(UidlsOf(file), std::vector<std::string>{"c"});
}

TEST_F(UidlFileTest, RebuildKeepsTheUidlsOfListedMessagesInOrder)
{
    {
        // Account 7's inbox lists u4 and u1, holds u3 in the killed folder and has u5 deleted;
        // account 8 holds u2.
        TInboxFile inbox(7);
        struct {
            const char* Uidl;
            std::uint8_t Folder;
        } messages[] = {{"u4", kInboxFolder}, {"u1", kDeletedFolder}, {"u3", kKilledFolder}, {"u5", kInboxFolder}};
        for (const auto& s : messages) {
            TMessageRecord m;
            m.Status = s.Folder;
            m.SetUidl(s.Uidl);
            inbox.Append(m);
        }
        inbox.DeleteAt(inbox.FindByUidl("u5")); // removed from the list
        TInboxFile other(8);
        TMessageRecord m;
        m.SetUidl("u2");
        other.Append(m); // another account's message
    }
    {
        TUidlFile file(7);
        AddUidls(file, {"u1", "u2", "u3", "u4", "u5", "gone"});
        // u4 is deleted in the UIDL file before the rebuild.
        file.DeleteAt(file.FindUidl("u4"));
        EXPECT_EQ(UidlsOf(file), (std::vector<std::string>{"u1", "u2", "u3", "u5", "gone"}));

        // The second constructor argument asks for a rebuild on open.
        TUidlFile second(7, true);
        EXPECT_EQ(UidlsOf(second).size(), 5u) << "no rebuild while another object holds the file";
    }
    // With no other holder, the rebuild runs and keeps only u1: the live entry whose message the
    // inbox lists outside the killed folder. u4 stays deleted, u2, u3, u5 and gone are dropped,
    // and no deleted entries are left.
    TUidlFile file(7, true);
    EXPECT_EQ(UidlsOf(file), (std::vector<std::string>{"u1"}));
    EXPECT_EQ(file.ReadRecordCount(), 1u);
    EXPECT_EQ(file.ReadDeletedCount(), 0u);
}

TEST_F(UidlFileTest, DamagedOrForeignFilesAreRebuilt)
{
    {
        TInboxFile inbox(7);
        for (const char* u : {"a", "b"}) {
            TMessageRecord m;
            m.SetUidl(u);
            inbox.Append(m);
        }
        TUidlFile file(7);
        AddUidls(file, {"a", "b", "c"});
    }
    // An unclean end that left a cut-off record behind.
    std::string bytes = ReadFileBytes(Uidl);
    // Byte 20 at 0 marks an unclean close; the appended record claims a length of 0xFFFF but
    // carries only three text bytes.
    bytes[20] = 0;
    WriteFileBytes(Uidl, bytes + std::string("\x79\x63\x00\xFF\xFF" "abc", 8));
    {
        TUidlFile file(7);
        EXPECT_EQ(UidlsOf(file), (std::vector<std::string>{"a", "b"}));
        // The rebuild drops c, which the inbox lacks, and the cut-off record, leaving 29 + 2 × 9
        // bytes for a and b.
        EXPECT_EQ(ReadFileBytes(Uidl).size(), 29u + 2 * 9u);
    }
    // A file of another kind under the name.
    bytes = ReadFileBytes(Uidl);
    // With the first byte changed, the file no longer matches the signature; the rebuild writes a
    // fresh header and still recovers a and b from the inbox.
    bytes[0] = 'X';
    WriteFileBytes(Uidl, bytes);
    TUidlFile file(7);
    EXPECT_EQ(ReadFileBytes(Uidl).substr(0, 9), "kdmqxuidl");
    EXPECT_EQ(UidlsOf(file), (std::vector<std::string>{"a", "b"}));
}

// ReadLive finds what a scan finds, at the same positions: deleted entries left out,
// records across its pieces and longer than one, a record cut off at the end.
TEST_F(UidlFileTest, ReadLiveFindsWhatAScanFinds)
{
    TUidlFile file(7);
    for (int i = 0; i < 6000; ++i) {
        TUidlRecord r;
        // Record 3000 is not deleted (3000 % 7 is 4), so the 65534-byte UIDL is among the live
        // records.
        r.SetUidl(i == 3000 ? std::string(65534, 'x') : "uidl-" + std::to_string(i));
        file.Append(r);
        // Every seventh record from 0 is deleted: 858 of the 6000, leaving 6001 − 858 live once
        // last is added.
        if (i % 7 == 0)
            file.DeleteAt(r.Position);
    }
    AddUidls(file, {"last"});
    // Flushed first, so both the scan and ReadLive see every appended record.
    file.Flush();
    std::vector<std::pair<std::string, std::int64_t>> scanned;
    TUidlRecord r;
    for (file.First(); !file.AtEnd(); file.GoToNext()) {
        file.ReadNext(r);
        scanned.emplace_back(r.Uidl, r.Position);
    }
    file.EndScan();
    std::vector<std::pair<std::string, std::int64_t>> live;
    file.ReadLive([&](const TUidlRecord& record) { live.emplace_back(record.Uidl, record.Position); });
    EXPECT_EQ(live.size(), 6001u - 858u);
    EXPECT_EQ(live, scanned);

    // A record cut off by the end of the file is not one.
    const auto size = std::filesystem::file_size(Uidl);
    // Dropping one byte cuts off the record for last, so it leaves ReadLive's result and the
    // expected list alike.
    std::filesystem::resize_file(Uidl, size - 1);
    live.clear();
    file.ReadLive([&](const TUidlRecord& record) { live.emplace_back(record.Uidl, record.Position); });
    scanned.pop_back();
    EXPECT_EQ(live, scanned);
}
