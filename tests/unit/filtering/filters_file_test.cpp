/*
 * Tests TFiltersFile, the binary Data/Filters.dat. It has a 38-byte header: a 16-byte signature,
 * 16-bit major and minor version, a closed-cleanly byte at offset 20, the record count at 21, the
 * filters version at 29, the merged byte at 33 and the update number at 34. Records of 153 bytes
 * follow. Rules are appended at the end, and OrderedRewrite puts them in evaluation order and can
 * copy the user rules to Filters.usr. A file left open, damaged or older is rebuilt in order on
 * opening, and a fresh file gets the user rules back from that copy once.
 */
#include "filtering/filters_file.h"

#include "app/global_names.h"
#include "app/utilities.h"
#include "support/temp_home.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

using ::testing::ElementsAre;

namespace {

// The hit count of 7 shows which paths reset counts to 0. Friend types compare with equals and
// other types with contains. Types from kIllegalSenderTest upward are suspicious tests and get no
// condition.
TFilterRecord Rec(std::uint8_t type, std::uint8_t action, const std::string& condition, std::uint8_t attributes = 0)
{
    TFilterRecord r;
    r.Filter.FilterType = type;
    r.Filter.ConditionType = type == kFriendAddress || type == kFriendDomain ? kEquals : kContains;
    r.Filter.Condition = condition;
    r.Filter.ActionType = action;
    r.Filter.Attributes = attributes;
    if (type >= kIllegalSenderTest) {
        r.Filter.ConditionType = kUnset;
        r.Filter.Condition.clear();
    }
    r.HitCount = 7;
    return r;
}

void Add(TFiltersFile& file, TFilterRecord record)
{
    file.Append(record);
}

// The records a scan passes: their conditions (or types for the suspicious tests).
std::vector<std::string> Names(TFiltersFile& file)
{
    std::vector<std::string> names;
    // The scan reuses the file's own record. A record is listed only when it read fully and is
    // valid, so a bad record is skipped without ending the scan.
    TFilterRecord& r = file.FilterRecord();
    file.First();
    while (!file.AtEnd()) {
        file.ReadNext(r);
        if (file.Stream.Good() && r.IsValid())
            names.push_back(r.Filter.Condition.empty() ? std::to_string(r.Filter.FilterType) : r.Filter.Condition);
        file.GoToNext();
    }
    file.EndScan();
    return names;
}

std::uint32_t U32At(const std::string& bytes, std::size_t at)
{
    // Reads 32 bits little-endian. The top byte is widened to unsigned before the 24-bit shift, so
    // a byte of 0x80 or more cannot reach the sign bit of int.
    return static_cast<std::uint8_t>(bytes[at]) | (static_cast<std::uint8_t>(bytes[at + 1]) << 8)
         | (static_cast<std::uint8_t>(bytes[at + 2]) << 16) | (static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[at + 3])) << 24);
}

TEST(FiltersFileTest, NewFileIsItsHeaderAlone)
{
    TTempHome home;
    {
        TFiltersFile file;
        EXPECT_TRUE(file.Created);
    }
    std::string bytes = ReadFileBytes(home("Data/Filters.dat"));
    // Opening with no file creates just the header and sets Created.
    ASSERT_EQ(bytes.size(), 38u);
    EXPECT_EQ(bytes.substr(0, 16), std::string("kdmqxfilters\0\0\0\0", 16));
    EXPECT_EQ(bytes.substr(16, 5), std::string("\x01\0\x1E\0\x01", 5)); // 1.30, closed cleanly
}

TEST(FiltersFileTest, OrderedRewriteRealisesThePrecedenceOfActions)
{
    TTempHome home;
    TFiltersFile file;
    TFilterRecord deleted = Rec(kSubjectFilter, kAcceptAction, "deleted");
    for (TFilterRecord r : {Rec(kSubjectFilter, kMarkSuspiciousAction, "suspicious"),
                            Rec(kSubjectFilter, kKillAction, "kill"), Rec(kSubjectFilter, kAcceptAction, "accept"),
                            Rec(kSubjectFilter, kMarkSpamAction, "spam", kSystemFilterAttribute),
                            Rec(kSubjectFilter, kComplainAndKillAction, "kill anyway", kKillAnywayAttribute),
                            Rec(kFriendAddress, kAcceptAction, "friend@example.com"),
                            Rec(kIllegalDateTest, kIgnoreAction, ""), Rec(kIllegalSenderTest, kKillAction, ""),
                            deleted})
        file.Append(r);
    // DeleteAt only marks the record, so it counts as deleted until a rewrite drops it.
    file.DeleteAt(file.FindSimilar(deleted.Filter));
    ASSERT_EQ(file.ReadDeletedCount(), 1u);

    file.OrderedRewrite(true);
    // Kill-anyway first, then accept rules and friends, the other kills, spam, suspicious;
    // the ignored suspicious test and the deleted record are gone.
    EXPECT_THAT(Names(file),
                ElementsAre("kill anyway", "accept", "friend@example.com", "kill", "64", "spam", "suspicious"));
    // Nine records, minus the deleted one and the suspicious test whose action is ignore, leave 7.
    // "64" is the illegal-sender test, listed by type number because Rec cleared its condition,
    // and it sorts among the kills.
    EXPECT_EQ(file.ReadRecordCount(), 7u);
    EXPECT_EQ(file.ReadDeletedCount(), 0u);
    // A rule added since stays at the end until the next rewrite.
    Add(file, Rec(kSubjectFilter, kKillAction, "late kill", kKillAnywayAttribute));
    EXPECT_EQ(Names(file).back(), "late kill");
    // A rewrite with false reorders without refreshing Filters.usr, which below still holds six
    // records.
    file.OrderedRewrite(false);
    EXPECT_THAT(Names(file), ElementsAre("kill anyway", "late kill", "accept", "friend@example.com", "kill", "64",
                                         "spam", "suspicious"));

    // The safety copy written by the first rewrite holds the user records only.
    std::string usr = ReadFileBytes(home("Data/Filters.usr"));
    // Seven records minus the one with the system attribute leave six user records after the
    // header.
    ASSERT_EQ(usr.size(), 38u + 6 * 153u);
    EXPECT_EQ(U32At(usr, 21), 6u);
    EXPECT_EQ(usr.find("spam"), std::string::npos);
}

TEST(FiltersFileTest, IterationByKindsAndActions)
{
    TTempHome home;
    TFiltersFile file;
    Add(file, Rec(kSubjectFilter, kKillAction, "user rule"));
    Add(file, Rec(kSubjectFilter, kKillAction, "system rule", kSystemFilterAttribute));
    Add(file, Rec(kFriendDomain, kAcceptAction, "friend.org"));
    Add(file, Rec(kIllegalDateTest, kMarkSpamAction, "", kSystemFilterAttribute));
    // These flags leave out the system kill rule while the system date test ("68") still passes,
    // and the friend call gives the single friend domain.
    file.IterateByKinds(kRuleKinds, true, false);
    EXPECT_THAT(Names(file), ElementsAre("user rule", "68")); // suspicious tests pass regardless
    file.IterateByKinds(kFriendKinds, true, true);
    EXPECT_THAT(Names(file), ElementsAre("friend.org"));
    // The first action call passes only the system kill rule, and the second passes nothing.
    file.IterateByActions(CodeSet({kKillAction}), false, true, true, true);
    EXPECT_THAT(Names(file), ElementsAre("system rule"));
    file.IterateByActions(CodeSet({kKillAction}), true, true, false, true);
    EXPECT_TRUE(Names(file).empty());
}

TEST(FiltersFileTest, FieldsInPlace)
{
    TTempHome home;
    std::int64_t position;
    {
        TFiltersFile file;
        Add(file, Rec(kSubjectFilter, kKillAction, "one"));
        TFilterRecord two = Rec(kSubjectFilter, kComplainAndKillAction, "two", kNoDeleteAttribute);
        file.Append(two);
        position = file.FindSimilar(two.Filter);
        // Record i starts at 38 + i * 153, so the second record is at 191.
        ASSERT_EQ(position, 38 + 153);
        EXPECT_EQ(file.ReadAttributesAt(position), kNoDeleteAttribute);
        EXPECT_EQ(file.ReadHitCountAt(position), 7);
        // The hit count is the 32-bit field at record offset 143.
        file.WriteHitCountAt(position, 0x01020304);
        Add(file, Rec(kSenderFilter, kErrorAndKillAction, "three"));
        // Sets the recipients byte at record offset 3 + 138 for complain-and-kill records. The
        // error-and-kill record added just before keeps 0.
        file.SetRecipientsForAction(kComplainAndKillAction, 0x1F);
        file.SetFiltersVersion(2004032601);
        file.SetUpdateNumber(42);
    }
    // The file closed when the block ended, so these bytes are what it wrote.
    std::string bytes = ReadFileBytes(home("Data/Filters.dat"));
    EXPECT_EQ(U32At(bytes, position + 143), 0x01020304u);
    EXPECT_EQ(bytes[position + 3 + 138], 0x1F); // the complain-and-kill rule's recipients
    EXPECT_EQ(bytes[38 + 2 * 153 + 3 + 138], 0); // the error-and-kill rule keeps its own
    EXPECT_EQ(U32At(bytes, 29), 2004032601u);
    EXPECT_EQ(U32At(bytes, 34), 42u);
}

TEST(FiltersFileTest, FiltersDateFromTheVersion)
{
    TDateTime expected;
    ASSERT_TRUE(TryEncodeDate(2004, 3, 26, expected));
    // The first eight digits are read as year, month and day, so 2004032601 gives 26 March 2004. 0
    // gives the empty date, printed as 0001-01-01.
    EXPECT_EQ(FiltersDateOfVersion(2004032601), expected);
    EXPECT_EQ(FiltersDateOfVersion(0), kEmptyDate);
    EXPECT_EQ(FiltersDateOfVersion(4294967295u), kEmptyDate); // "42949672" names no date
    EXPECT_EQ(DateText(FiltersDateOfVersion(0)), "0001-01-01");
}

TEST(FiltersFileTest, FreshFileReceivesTheUserRulesOnce)
{
    TTempHome home;
    {
        TFiltersFile file;
        Add(file, Rec(kSubjectFilter, kKillAction, "mine"));
        Add(file, Rec(kFriendAddress, kAcceptAction, "pal@example.com"));
        Add(file, Rec(kSubjectFilter, kKillAction, "theirs", kSystemFilterAttribute));
        // This rewrite copies "mine" and the friend to Filters.usr and leaves the system rule out.
        file.OrderedRewrite(true);
    }
    std::filesystem::remove(home("Data/Filters.dat"));
    {
        TFiltersFile file;
        // With Filters.dat gone, the new file takes the user rules in evaluation order, friend
        // first, resets their hit counts to 0 and records that the merge happened.
        EXPECT_TRUE(file.UserRulesMerged());
        EXPECT_THAT(Names(file), ElementsAre("pal@example.com", "mine"));
        TFilterRecord& r = file.FilterRecord();
        file.First();
        file.ReadNext(r);
        EXPECT_EQ(r.HitCount, 0);
        file.DeleteAt(r.Position);
    }
    {
        // Merged already: the deleted friend does not come back.
        TFiltersFile file;
        EXPECT_THAT(Names(file), ElementsAre("mine"));
    }
}

TEST(FiltersFileTest, ExportAndImport)
{
    TTempHome home;
    std::string friends = home("Data/Friends.bak");
    {
        TFiltersFile file;
        Add(file, Rec(kFriendAddress, kAcceptAction, "pal@example.com"));
        Add(file, Rec(kFriendDomain, kAcceptAction, "update.example.com", kSystemFilterAttribute));
        Add(file, Rec(kSubjectFilter, kKillAction, "rule"));
        // Only the user friend is exported and the system friend domain is left out, giving one
        // record.
        file.Export(friends, kFriendKinds);
        EXPECT_EQ(file.Import(friends, kFriendKinds, true, true), 0); // nothing new
        // A missing file imports nothing.
        EXPECT_EQ(file.Import(home("Data/missing.bak"), kAllKinds, true, true), 0);
    }
    std::string bytes = ReadFileBytes(friends);
    ASSERT_EQ(bytes.size(), 38u + 153u);
    EXPECT_EQ(U32At(bytes, 21), 1u);
    EXPECT_NE(bytes.find("pal@example.com"), std::string::npos);

    std::filesystem::remove(home("Data/Filters.dat"));
    std::filesystem::remove(home("Data/Filters.usr"));
    TFiltersFile file;
    // Import returns how many records it took from the file, and a friends file offers none of the
    // rule kinds.
    EXPECT_EQ(file.Import(friends, kRuleKinds, true, false), 0); // not of the kinds asked for
    // With the first flag false the record is counted but nothing is added. With it true the
    // record is added at position 38 with its hit count reset to 0.
    EXPECT_EQ(file.Import(friends, kFriendKinds, false, false), 1);
    EXPECT_TRUE(Names(file).empty());
    EXPECT_EQ(file.Import(friends, kFriendKinds, true, false), 1);
    EXPECT_THAT(Names(file), ElementsAre("pal@example.com"));
    EXPECT_EQ(file.ReadHitCountAt(38), 0);
}

TEST(FiltersFileTest, UncleanFileIsRebuiltInOrderAndKeepsItsVersion)
{
    TTempHome home;
    {
        TFiltersFile file;
        Add(file, Rec(kSubjectFilter, kMarkSpamAction, "spam"));
        Add(file, Rec(kSubjectFilter, kAcceptAction, "accept"));
        file.SetFiltersVersion(2004032601);
        file.SetUpdateNumber(9);
    }
    std::string bytes = ReadFileBytes(home("Data/Filters.dat"));
    bytes[20] = 0;                    // left open
    bytes += std::string(100, '\x7A'); // and a damaged tail
    WriteFileBytes(home("Data/Filters.dat"), bytes);
    {
        // Reopening rebuilds the file in evaluation order and keeps the filters version and update
        // number. The damaged tail is dropped, leaving two full records.
        TFiltersFile file;
        EXPECT_THAT(Names(file), ElementsAre("accept", "spam"));
        EXPECT_EQ(file.FiltersVersion(), 2004032601u);
        EXPECT_EQ(file.UpdateNumber(), 9u);
    }
    EXPECT_EQ(ReadFileBytes(home("Data/Filters.dat")).size(), 38u + 2 * 153u);
}

// The conditions of the records of a side file (Filters.usr), as Names gives them.
std::vector<std::string> SideFileNames(const std::string& path)
{
    // Reads from just past the header until a read fails, skipping invalid records.
    std::vector<std::string> names;
    TFileStream s;
    if (!s.Open(path, TFileStream::TMode::Read))
        return names;
    s.Seek(38);
    for (;;) {
        TFilterRecord r;
        r.Read(s);
        if (!s.Good())
            break;
        if (r.IsValid())
            names.push_back(r.Filter.Condition.empty() ? std::to_string(r.Filter.FilterType) : r.Filter.Condition);
    }
    return names;
}

TEST(FiltersFileTest, RebuildOfADamagedUncleanFileKeepsTheUserRules)
{
    TTempHome home;
    {
        TFiltersFile file;
        Add(file, Rec(kSubjectFilter, kKillAction, "one"));
        Add(file, Rec(kSubjectFilter, kKillAction, "two"));
        Add(file, Rec(kSubjectFilter, kKillAction, "three"));
        Add(file, Rec(kFriendAddress, kAcceptAction, "pal@example.com"));
        Add(file, Rec(kSubjectFilter, kMarkSpamAction, "theirs", kSystemFilterAttribute));
        // This rewrite puts the four user rules into Filters.usr.
        file.OrderedRewrite(true);
        ASSERT_THAT(Names(file), ElementsAre("pal@example.com", "one", "two", "three", "theirs"));
    }
    ASSERT_THAT(SideFileNames(home("Data/Filters.usr")), ElementsAre("pal@example.com", "one", "two", "three"));
    // The rule "two" (the third record) is damaged, and the file was left open.
    std::string bytes = ReadFileBytes(home("Data/Filters.dat"));
    const std::size_t two = 38 + 2 * 153;
    ASSERT_NE(bytes.find("two", two), std::string::npos);
    // Byte 151 of that record is overwritten so it no longer reads as valid, and clearing byte 20
    // marks the file as not closed.
    bytes[two + 151] = 'x';
    bytes[20] = 0;
    WriteFileBytes(home("Data/Filters.dat"), bytes);
    {
        TFiltersFile file;
        // The copy gave the rule back before the rebuild's rewrite replaced the copy.
        EXPECT_THAT(Names(file), ElementsAre("pal@example.com", "one", "three", "two", "theirs"));
        EXPECT_TRUE(file.UserRulesMerged());
    }
    // The rebuild's rewrite replaced the copy with the rules in their new order.
    EXPECT_THAT(SideFileNames(home("Data/Filters.usr")), ElementsAre("pal@example.com", "one", "three", "two"));
    {
        // Nothing more comes back on the next open.
        TFiltersFile file;
        // Five records remain, because the rule from the copy was merged once and is not added
        // again.
        EXPECT_EQ(file.ReadRecordCount(), 5u);
    }
}

TEST(FiltersFileTest, RebuildOfAFreshOlderFileMergesTheUserRulesFirst)
{
    TTempHome home;
    {
        TFiltersFile file;
        Add(file, Rec(kSubjectFilter, kKillAction, "mine"));
        Add(file, Rec(kFriendAddress, kAcceptAction, "pal@example.com"));
        file.OrderedRewrite(true);
    }
    // A new rule set arrives as a version 1.20 file that has not received the user
    // rules yet (merged byte 0), closed cleanly.
    std::string path = home("Data/Filters.dat");
    {
        TFileStream s;
        ASSERT_TRUE(s.Open(path, TFileStream::TMode::CreateTruncate));
        s.WriteBytes("kdmqxfilters\0\0\0\0", 16);
        s.WriteU16(1);
        s.WriteU16(20);
        s.WriteU8(1);
        s.WriteU32(1);
        s.WriteU32(0);
        s.WriteU32(2004032601);
        s.WriteU8(0);
        s.WriteU32(5);
        TFilterRecord r = Rec(kSubjectFilter, kMarkSpamAction, "theirs", kSystemFilterAttribute);
        r.Write(s);
    }
    {
        // The merge puts the user rules ahead of the system rule, the header keeps its version and
        // update number, and Filters.usr is rewritten with the two user records.
        TFiltersFile file;
        EXPECT_THAT(Names(file), ElementsAre("pal@example.com", "mine", "theirs"));
        EXPECT_TRUE(file.UserRulesMerged());
        EXPECT_EQ(file.FiltersVersion(), 2004032601u);
        EXPECT_EQ(file.UpdateNumber(), 5u);
    }
    EXPECT_THAT(SideFileNames(home("Data/Filters.usr")), ElementsAre("pal@example.com", "mine"));
    EXPECT_EQ(U32At(ReadFileBytes(home("Data/Filters.usr")), 21), 2u);
}

TEST(FiltersFileTest, CompactionDoesNotBringBackDeletedRules)
{
    TTempHome home;
    TFiltersFile file;
    Add(file, Rec(kSubjectFilter, kKillAction, "kept"));
    Add(file, Rec(kSubjectFilter, kKillAction, "deleted"));
    file.OrderedRewrite(true);
    // The second record, at 38 + 153, is marked deleted, and Compact removes it from both the file
    // and Filters.usr.
    file.DeleteAt(38 + 153);
    file.Compact();
    EXPECT_THAT(Names(file), ElementsAre("kept"));
    EXPECT_THAT(SideFileNames(home("Data/Filters.usr")), ElementsAre("kept"));
}

TEST(FiltersFileTest, OlderFileWithoutUpdateNumberIsRebuilt)
{
    TTempHome home;
    // A version 1.10 file: its header ends after the merged byte (34 bytes).
    std::string path = home("Data/Filters.dat");
    {
        TFileStream s;
        ASSERT_TRUE(s.Open(path, TFileStream::TMode::CreateTruncate));
        s.WriteBytes("kdmqxfilters\0\0\0\0", 16);
        s.WriteU16(1);
        s.WriteU16(10);
        s.WriteU8(1);
        s.WriteU32(1);
        s.WriteU32(0);
        s.WriteU32(2003010101);
        s.WriteU8(1);
        TFilterRecord r = Rec(kSubjectFilter, kKillAction, "old rule");
        r.Write(s);
    }
    // The older header has no update number, so the rebuild sets it to 0 and writes a 38-byte 1.30
    // header.
    TFiltersFile file;
    EXPECT_THAT(Names(file), ElementsAre("old rule"));
    EXPECT_EQ(file.FiltersVersion(), 2003010101u);
    EXPECT_EQ(file.UpdateNumber(), 0u);
    std::string bytes = ReadFileBytes(path);
    ASSERT_EQ(bytes.size(), 38u + 153u);
    EXPECT_EQ(bytes.substr(16, 4), std::string("\x01\0\x1E\0", 4));
}

TEST(FiltersFileTest, HostileFilesDoNotBreakScans)
{
    TTempHome home;
    // Not a filters file at all: rebuilt empty.
    WriteFileBytes(home("Data/Filters.dat"), std::string(1000, '\xFF'));
    {
        TFiltersFile file;
        EXPECT_TRUE(Names(file).empty());
    }
    EXPECT_EQ(ReadFileBytes(home("Data/Filters.dat")).size(), 38u);

    // A side file with a record cut short and bytes that are no record.
    {
        TFiltersFile file;
        Add(file, Rec(kSubjectFilter, kKillAction, "good"));
        file.Export(home("Data/Filters.bak"), kRuleKinds);
    }
    std::string bak = ReadFileBytes(home("Data/Filters.bak"));
    // The copy is followed by 153 bytes that form no valid record and then the first 100 bytes of
    // the real record.
    WriteFileBytes(home("Data/Filters.bak"), bak + std::string(153, '\x63') + bak.substr(38, 100));
    std::filesystem::remove(home("Data/Filters.dat"));
    std::filesystem::remove(home("Data/Filters.usr"));
    TFiltersFile file;
    // Only the good record is imported: the invalid one is skipped and the short tail ends the
    // read.
    EXPECT_EQ(file.Import(home("Data/Filters.bak"), kRuleKinds, true, true), 1);
    EXPECT_THAT(Names(file), ElementsAre("good"));
}

} // namespace
