// Filter-update files: the usability test and the merge into the filters file.
#include "updates/filters_updates_file.h"

#include "filtering/filters_file.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

namespace {

// Builds a subject rule that matches by containment. Attributes default to 0, so a rule made
// without kSystemFilterAttribute is a user rule, and Rules reports it with System false.
TGeneralFilterRecord SubjectRule(const std::string& text, std::uint8_t action, std::uint8_t attributes = 0)
{
    TGeneralFilterRecord rule;
    rule.FilterType = kSubjectFilter;
    rule.ConditionType = kContains;
    rule.Condition = text;
    rule.ActionType = action;
    rule.Attributes = attributes;
    return rule;
}

// Describes an update file to write. The defaults give a usable 1.20 file with update number 107
// and filters version 2024050101, and each test case changes one field of it.
struct TUpdateFile {
    std::uint32_t Number = 107;
    std::uint32_t FiltersVersion = 2024050101;
    std::vector<TGeneralFilterRecord> Rules;
    std::string Signature = "kdmqxfu";
    std::uint16_t Major = 1, Minor = 20;
    bool ClosedCleanly = true;
    std::string Tail; // bytes after the records

    void Write(const std::string& path) const
    {
        TFileStream out;
        ASSERT_TRUE(out.Open(path, TFileStream::TMode::CreateTruncate));
        TFiltersUpdatesFileHeader header;
        header.Signature = Signature;
        header.FileMajorVersion = Major;
        header.FileMinorVersion = Minor;
        header.ClosedCleanly = ClosedCleanly;
        header.FiltersVersion = FiltersVersion;
        header.UpdateNumber = Number;
        header.Write(out);
        // Header.Write always writes the update number. For versions before 1.20 the stream goes
        // back to offset 33, so the records overwrite those 4 bytes and the header is 33 bytes
        // instead of the 37 checked in HeaderFieldsAndRecordsReadBack.
        if (Major == 1 && Minor < 20)
            out.Seek(33); // no update number before 1.20
        for (const TGeneralFilterRecord& rule : Rules) {
            TFilterUpdateRecord record;
            record.Filter = rule;
            record.Write(out);
        }
        // The tail is written raw after the records, so a case can leave a partial record at the
        // end.
        out.WriteBytes(Tail.data(), Tail.size());
        out.Close();
    }
};

// One rule as the filters file holds it. It is comparable with == and printable through
// operator<<, so a failed EXPECT_EQ shows every field.
struct TRuleSeen {
    std::string Condition;
    int Action;
    int HitCount;
    bool System;
    std::uint32_t UpdateVersion;
    bool operator==(const TRuleSeen&) const = default;
};

std::ostream& operator<<(std::ostream& out, const TRuleSeen& r)
{
    return out << r.Condition << "/" << r.Action << "/" << r.HitCount << "/" << r.System << "/" << r.UpdateVersion;
}

// Reads every rule of the filters file in scan order and skips records that are invalid or were
// read from a bad stream. No stored record may still carry the delete mark after a merge.
std::vector<TRuleSeen> Rules(TFiltersFile& filters)
{
    std::vector<TRuleSeen> seen;
    TFilterRecord& r = filters.FilterRecord();
    filters.IterateByKinds(kAllKinds, true, true);
    filters.First();
    while (!filters.AtEnd()) {
        filters.ReadNext(r);
        if (filters.Stream.Good() && r.IsValid()) {
            EXPECT_FALSE(r.Filter.Attributes & kDeleteMarkAttribute);
            seen.push_back({r.Filter.Condition, r.Filter.ActionType, r.HitCount, r.Filter.IsSystemFilter(),
                            r.UpdateVersion});
        }
        filters.GoToNext();
    }
    filters.EndScan();
    return seen;
}

// Appends a user rule with no system attribute and a given hit count, so a merge can be seen to
// keep or drop that count.
void AddUserRule(TFiltersFile& filters, const std::string& text, std::uint8_t action, int hitCount)
{
    TFilterRecord record;
    record.Filter = SubjectRule(text, action);
    record.HitCount = hitCount;
    filters.Append(record);
}

} // namespace

TEST(FiltersUpdatesFile, UsableOnlyWithAValidHeaderAndWholeRecords)
{
    TTempHome home;
    // Each case starts from the default file holding one system rule and applies one change to it.
    auto with = [](auto change) {
        TUpdateFile f;
        f.Rules = {SubjectRule("a", kKillAction, kSystemFilterAttribute)};
        change(f);
        return f;
    };
    struct Case {
        const char* Name;
        TUpdateFile File;
        bool Usable;
    };
    // The last case writes 10 bytes after the one 144-byte record. That is less than a record, so
    // the file no longer ends on a whole record.
    const Case cases[] = {
        {"good", with([](TUpdateFile&) {}), true},
        {"older format without update number", with([](TUpdateFile& f) { f.Minor = 10; }), true},
        {"wrong signature", with([](TUpdateFile& f) { f.Signature = "kdmqxfilters"; }), false},
        {"signature in capitals", with([](TUpdateFile& f) { f.Signature = "KDMQXFU"; }), false},
        {"not closed cleanly", with([](TUpdateFile& f) { f.ClosedCleanly = false; }), false},
        {"newer format", with([](TUpdateFile& f) { f.Minor = 21; }), false},
        {"no records", with([](TUpdateFile& f) { f.Rules.clear(); }), false},
        {"a cut record", with([](TUpdateFile& f) { f.Tail = std::string(10, '\0'); }), false},
    };
    // Every case writes to the same path, and CreateTruncate replaces the previous case's file.
    for (const Case& c : cases) {
        c.File.Write(home("u.dat"));
        EXPECT_EQ(TFiltersUpdatesFile::IsUsable(home("u.dat")), c.Usable) << c.Name;
    }
    // A missing file is unusable, and so is one that holds only the signature bytes and no full
    // header.
    EXPECT_FALSE(TFiltersUpdatesFile::IsUsable(home("missing.dat")));
    WriteFileBytes(home("short.dat"), "kdmqxfu");
    EXPECT_FALSE(TFiltersUpdatesFile::IsUsable(home("short.dat")));
}

TEST(FiltersUpdatesFile, HeaderFieldsAndRecordsReadBack)
{
    TTempHome home;
    TUpdateFile f;
    f.Number = 123;
    f.FiltersVersion = 2024123102;
    f.Rules = {SubjectRule("one", kKillAction, kSystemFilterAttribute),
               SubjectRule("two", kAcceptAction, kSystemFilterAttribute | kDeleteMarkAttribute)};
    f.Write(home("u.dat"));
    // 37 header bytes plus two 144-byte records; a delete mark does not change a record's size.
    EXPECT_EQ(std::filesystem::file_size(home("u.dat")), 37u + 2 * 144u);

    TFiltersUpdatesFile file(home("u.dat"));
    ASSERT_TRUE(file.IsValid());
    EXPECT_EQ(file.Header().UpdateNumber, 123u);
    EXPECT_EQ(file.Header().FiltersVersion, 2024123102u);
    TFilterUpdateRecord record;
    file.First();
    ASSERT_TRUE(file.Next(record));
    EXPECT_EQ(record.Filter.Condition, "one");
    EXPECT_FALSE(record.HasDeleteMark());
    ASSERT_TRUE(file.Next(record));
    EXPECT_EQ(record.Filter.Condition, "two");
    EXPECT_TRUE(record.HasDeleteMark());
    EXPECT_FALSE(file.Next(record));
}

TEST(FiltersUpdatesFile, MergeReplacesDeletesAndAppendsInFileOrder)
{
    TTempHome home;
    TFiltersFile filters;
    AddUserRule(filters, "sale", kKillAction, 5);
    AddUserRule(filters, "lottery", kKillAction, 3);
    AddUserRule(filters, "mine", kMarkSpamAction, 7);

    TUpdateFile f;
    f.Rules = {
        SubjectRule("sale", kMarkSpamAction, kSystemFilterAttribute),                           // replaces, keeps 5
        SubjectRule("lottery", kAcceptAction, kSystemFilterAttribute | kDeleteMarkAttribute),   // deletes
        SubjectRule("free money", kKillAction, kSystemFilterAttribute),                         // appended
        SubjectRule("nothing like it", kKillAction, kSystemFilterAttribute | kDeleteMarkAttribute), // skipped
        SubjectRule("free money", kComplainAndKillAction, kSystemFilterAttribute),              // replaces the new one
    };
    f.Write(home("Updates/0000000107.dat"));

    EXPECT_TRUE(TFiltersUpdatesFile(home("Updates/0000000107.dat")).MergeInto(filters));
    // A replaced rule keeps its place and hit count and takes the new action, the system flag and
    // update number 107. The deleted rule is gone. "free money" is appended with hit count 0, and
    // its second record in the same file replaces it instead of adding a copy.
    EXPECT_EQ(Rules(filters), (std::vector<TRuleSeen>{{"sale", kMarkSpamAction, 5, true, 107},
                                                      {"mine", kMarkSpamAction, 7, false, 0},
                                                      {"free money", kComplainAndKillAction, 0, true, 107}}));
    // Both versions are taken from the update file's header defaults.
    EXPECT_EQ(filters.FiltersVersion(), 2024050101u);
    EXPECT_EQ(filters.UpdateNumber(), 107u);
}

TEST(FiltersUpdatesFile, ADeletionWithoutASimilarRuleChangesNothingButTheVersions)
{
    TTempHome home;
    TFiltersFile filters;
    AddUserRule(filters, "mine", kKillAction, 2);
    TUpdateFile f;
    f.Number = 108;
    f.FiltersVersion = 2024060101;
    f.Rules = {SubjectRule("absent", kKillAction, kSystemFilterAttribute | kDeleteMarkAttribute)};
    f.Write(home("u.dat"));

    // MergeInto returns false when no rule changed, yet the filters file still takes the header's
    // version and number, 2024060101 and 108.
    EXPECT_FALSE(TFiltersUpdatesFile(home("u.dat")).MergeInto(filters));
    EXPECT_EQ(Rules(filters), (std::vector<TRuleSeen>{{"mine", kKillAction, 2, false, 0}}));
    EXPECT_EQ(filters.FiltersVersion(), 2024060101u);
    EXPECT_EQ(filters.UpdateNumber(), 108u);
}
