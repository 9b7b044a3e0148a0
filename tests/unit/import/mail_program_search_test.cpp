/*
 * Tests the mail program search in a temporary home that holds empty fake executables: three in a
 * bin folder used as the search folder, and one under opt/Mailer used as the mailto handler. Each
 * TMailProgramSearch takes the handler path and the folder to search. Search gathers candidates,
 * can add them to the programs file and can make the mailto program the default, reporting through
 * changed whether the default changed. Detect and AddCandidates split that work so only chosen
 * candidates are added. The fixture reads the default back from both the programs file and the
 * default account properties.
 */
#include "import/mail_program_search.h"

#include "storage/default_account_properties_file.h"
#include "storage/default_account_properties_record.h"
#include "storage/programs_file.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

class MailProgramSearchTest : public ::testing::Test {
protected:
    // The tests expect bin/sylpheed-not never to be offered as a candidate.
    void SetUp() override
    {
        std::filesystem::create_directories(Home("bin"));
        std::filesystem::create_directories(Home("opt/Mailer"));
        for (const char* file : {"bin/thunderbird", "bin/evolution", "bin/sylpheed-not", "opt/Mailer/mailer"})
            WriteFileBytes(Home(file), "");
    }

    // The search with the mailto handler naming that program.
    int Search(const std::string& mailto, bool add, bool setDefault, bool& changed,
               std::vector<TMailProgramCandidate>* candidates = nullptr)
    {
        // A new search object per call, so anything that persists between calls comes from the
        // stored files, not from the object.
        TMailProgramSearch search(mailto, Home("bin/"));
        int added = search.Search(add, setDefault, changed);
        if (candidates)
            *candidates = search.Candidates();
        return added;
    }

    static std::int32_t DefaultId() { return TProgramsFile().GetDefaultMailProgramId(); }
    // Reads the mail program path kept in the default account properties, which setting the
    // default is expected to update as well.
    static std::string DefaultMailProgram()
    {
        TDefaultAccountPropertiesFile file;
        TDefaultAccountPropertiesRecord record;
        file.ReadRecord(record);
        return record.General.MailProgram;
    }
    // Adds a program directly, outside the search, and returns the id the record holds after
    // AddProgram.
    static std::int32_t AddProgram(const std::string& name, const std::string& target)
    {
        TProgramRecord record;
        record.Name = name;
        record.Target = target;
        TProgramsFile().AddProgram(record);
        return record.Id;
    }

    // Called as Home(path) to get a path inside the temporary home.
    TTempHome Home;
};

} // namespace

TEST_F(MailProgramSearchTest, FindsTheMailtoProgramAndTheUsualOnes)
{
    const std::string mailer = Home("opt/Mailer/mailer");
    bool changed = false;
    std::vector<TMailProgramCandidate> found;
    // Without add or setDefault nothing is written: no candidate gets an id and the programs file
    // stays empty.
    EXPECT_EQ(Search(mailer, false, false, changed, &found), 0);
    ASSERT_EQ(found.size(), 3u);
    // The mailto program comes first, with its own folder as start position, followed by the
    // programs found in bin.
    EXPECT_EQ(found[0].Name, "Mailer");
    EXPECT_EQ(found[0].Target, mailer);
    EXPECT_EQ(found[0].StartPosition, Home("opt/Mailer/"));
    EXPECT_EQ(found[1].Name, "Thunderbird");
    EXPECT_EQ(found[1].Target, Home("bin/thunderbird"));
    EXPECT_EQ(found[1].StartPosition, Home("bin/"));
    EXPECT_EQ(found[2].Name, "Evolution");
    for (const auto& candidate : found)
        EXPECT_EQ(candidate.AddedId, -1);
    EXPECT_FALSE(changed);
    EXPECT_EQ(TProgramsFile().ReadRecordCount(), 0u);

    // The handler's program is not offered twice; a missing one is no mailto program.
    TMailProgramSearch same(Home("bin/thunderbird"), Home("bin/"));
    same.Search(false, false, changed);
    // When the handler is bin/thunderbird itself, it is listed once, first and with the lower-case
    // name, followed by Evolution.
    ASSERT_EQ(same.Candidates().size(), 2u);
    EXPECT_EQ(same.Candidates()[0].Name, "thunderbird");
    EXPECT_EQ(same.Candidates()[1].Name, "Evolution");
    // With an empty search folder and a handler path that does not exist, nothing at all is
    // offered.
    TMailProgramSearch missing(Home("opt/none"), "");
    missing.Search(false, false, changed);
    EXPECT_EQ(missing.MailtoProgramPath(), "");
    EXPECT_TRUE(missing.Candidates().empty());
}

// Adding gives unique names; setting the default makes the mailto program the default,
// also of the default account properties. Searching again adds nothing but still puts
// the default back when the user changed it.
TEST_F(MailProgramSearchTest, AddsOnceAndKeepsTheMailtoProgramTheDefault)
{
    const std::string mailer = Home("opt/Mailer/mailer");
    // A program already named Thunderbird but with another target forces the found one to take the
    // name Thunderbird1.
    std::int32_t own = AddProgram("Thunderbird", Home("opt/tb/thunderbird"));
    bool changed = false;
    std::vector<TMailProgramCandidate> found;
    // All three candidates are added and the mailto program becomes the default.
    EXPECT_EQ(Search(mailer, true, true, changed, &found), 3);
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[1].Name, "Thunderbird1");
    EXPECT_TRUE(changed);
    EXPECT_EQ(DefaultId(), found[0].AddedId);
    EXPECT_EQ(DefaultMailProgram(), mailer);
    std::int32_t id;
    EXPECT_TRUE(TProgramsFile().FindProgramByName(kMailProgramKind, "Thunderbird1", id));
    EXPECT_EQ(id, found[1].AddedId);

    // Everything is already in the programs file, so nothing is offered and nothing changes.
    EXPECT_EQ(Search(mailer, true, true, changed, &found), 0);
    EXPECT_TRUE(found.empty());
    EXPECT_FALSE(changed);

    // The user moves the default to the other Thunderbird; the next search puts the mailto program
    // back as the default.
    TProgramsFile().SetDefaultMailProgramId(own);
    EXPECT_EQ(Search(mailer, true, true, changed), 0);
    EXPECT_TRUE(changed);
    TProgramsFile().FindProgramByTarget(kMailProgramKind, mailer, id);
    EXPECT_EQ(DefaultId(), id);

    // Without a mailto program the default is cleared.
    EXPECT_EQ(Search("", true, true, changed), 0);
    EXPECT_TRUE(changed);
    EXPECT_EQ(DefaultId(), -1);
    EXPECT_EQ(DefaultMailProgram(), "");
}

TEST_F(MailProgramSearchTest, SettingTheDefaultWithoutAddingTakesAnExistingEntry)
{
    const std::string mailer = Home("opt/Mailer/mailer");
    bool changed = false;
    EXPECT_EQ(Search(mailer, false, true, changed), 0);
    EXPECT_FALSE(changed); // no entry has the mailto program, and there was no default
    // Once an entry with the mailto target exists, setDefault alone can point the default at it.
    std::int32_t id = AddProgram("My mailer", mailer);
    EXPECT_EQ(Search(mailer, false, true, changed), 0);
    EXPECT_TRUE(changed);
    EXPECT_EQ(DefaultId(), id);
    EXPECT_EQ(DefaultMailProgram(), mailer);
}

// The first-use wizard adds only the programs the user left checked.
TEST_F(MailProgramSearchTest, AddsOnlyTheChosenCandidates)
{
    TMailProgramSearch search(Home("opt/Mailer/mailer"), Home("bin/"));
    TProgramsFile programs;
    // Detect only fills the candidates; AddCandidates takes one flag per candidate, in candidate
    // order.
    search.Detect(programs);
    ASSERT_EQ(search.Candidates().size(), 3u);
    EXPECT_EQ(search.AddCandidates(programs, {false, true, false}), 1);
    EXPECT_EQ(search.Candidates()[0].AddedId, -1);
    EXPECT_GE(search.Candidates()[1].AddedId, 0);
    EXPECT_EQ(search.Candidates()[2].AddedId, -1);
    std::int32_t id;
    // Only the checked Thunderbird is in the programs file; Evolution was left unchecked.
    EXPECT_TRUE(programs.FindProgramByTarget(kMailProgramKind, Home("bin/thunderbird"), id));
    EXPECT_FALSE(programs.FindProgramByTarget(kMailProgramKind, Home("bin/evolution"), id));
}
