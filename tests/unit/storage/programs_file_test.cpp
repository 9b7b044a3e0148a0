/*
 * Tests the programs file, which stores mail programs and web pages as records with a kind, name,
 * target and start folder, each under an Id. ProgramNameFromPath derives a display name from a
 * path. FindOrAddProgram finds a record by target or builds a new one from that name, made unique.
 * AddProgram and UpdateProgram refuse a name or target that another entry of the same kind already
 * has. The default mail program Id sits in the file header at offset 29; it is kept through
 * compaction and the rebuild after an unclean close, and counts only while it names a live mail
 * program.
 */
#include "storage/programs_file.h"

#include "app/global_names.h"
#include "platform/codec.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Reads a four-byte value in host byte order; used for the stored default program Id at offset 29.
std::int32_t I32At(const std::string& bytes, std::size_t offset)
{
    std::int32_t v;
    std::memcpy(&v, bytes.data() + offset, sizeof v);
    return v;
}

// Sets only kind, name and target, which is all the uniqueness checks in AddProgram look at here.
TProgramRecord Entry(std::uint8_t kind, const std::string& name, const std::string& target)
{
    TProgramRecord r;
    r.Kind = kind;
    r.Name = name;
    r.Target = target;
    return r;
}

} // namespace

class ProgramsFileTest : public ::testing::Test {
protected:
    TTempHome Home;
};

TEST_F(ProgramsFileTest, ProgramNameFromPath)
{
    // Each pair is a path and its derived name: the containing folder's name, title-cased word by
    // word when it has no lower-case letter, or the file name when no usable folder exists.
    const std::pair<std::string, std::string> cases[] = {
        {"/opt/Foxmail/Foxmail", "Foxmail"},
        {"/opt/OUTLOOK EXPRESS/msimn", "Outlook Express"},
        {"/opt/mail tools/run", "mail tools"}, // has lower-case letters: kept
        {"/thunderbird", "thunderbird"},      // in the root: the file name
        {"/usr/bin/thunderbird", "thunderbird"}, // a bin folder names nothing
        {"/usr/local/sbin/claws-mail", "claws-mail"},
        {"FOXMAIL", "Foxmail"},               // no folder
        {"MAIL-READER 2", "Mail-reader 2"},
        {"/", "/"},
        {"", ""},
        // Only ASCII letters change; the second byte of a double-byte character is no
        // letter even when its code is one.
        {Utf8ToCodePage("/opt/邮件 MAIL/x"), Utf8ToCodePage("邮件 Mail")},
        {"/opt/\x81\x41" "A/x", "\x81\x41" "a"},
        {"/opt/\x81\x61" "B/x", "\x81\x61" "b"},
    };
    for (const auto& [path, name] : cases)
        EXPECT_EQ(TProgramsFile::ProgramNameFromPath(path), name) << path;
}

TEST_F(ProgramsFileTest, FindOrAddProgram)
{
    TProgramsFile f;
    // The first program gets Id 0; its start position is the target's folder with a trailing
    // slash, and parameters and run mode stay empty.
    const std::int32_t foxmail = f.FindOrAddProgram(kMailProgramKind, "/opt/Foxmail/Foxmail");
    EXPECT_EQ(foxmail, 0);
    TProgramRecord r;
    ASSERT_TRUE(f.FindById(r, foxmail));
    EXPECT_EQ(r.Kind, kMailProgramKind);
    EXPECT_EQ(r.Name, "Foxmail");
    EXPECT_EQ(r.Target, "/opt/Foxmail/Foxmail");
    EXPECT_EQ(r.StartPosition, "/opt/Foxmail/");
    EXPECT_EQ(r.Parameters, "");
    EXPECT_EQ(r.RunMode, 0);
    // The same path again returns the existing Id and adds no record.
    EXPECT_EQ(f.FindOrAddProgram(kMailProgramKind, "/opt/Foxmail/Foxmail"), foxmail);

    // Program paths are case-sensitive here: this is another program, whose derived
    // name is already taken; it gets a unique name of its own, and its own Id.
    const std::int32_t other = f.FindOrAddProgram(kMailProgramKind, "/opt/FOXMAIL/foxmail");
    EXPECT_EQ(other, 1);
    ASSERT_TRUE(f.FindById(r, other));
    EXPECT_EQ(r.Name, "Foxmail1");
    EXPECT_EQ(r.Target, "/opt/FOXMAIL/foxmail");
    EXPECT_EQ(r.StartPosition, "/opt/FOXMAIL/");
    EXPECT_EQ(f.FindOrAddProgram(kMailProgramKind, "/opt/FOXMAIL/foxmail"), other);
    // The third spelling derives a name that clashes with the first regardless of case; with
    // suffix 1 also taken, it gets suffix 2.
    EXPECT_EQ(f.FindOrAddProgram(kMailProgramKind, "/opt/foxmail/Foxmail"), 2);
    ASSERT_TRUE(f.FindById(r, 2));
    EXPECT_EQ(r.Name, "foxmail2");
    EXPECT_EQ(f.FindOrAddProgram(kMailProgramKind, "/opt/Foxmail/Foxmail"), foxmail);

    // Web pages: the address is the name; addresses compare without regard to case.
    const std::int32_t page = f.FindOrAddProgram(kWebpageKind, "https://mail.example.com/");
    EXPECT_EQ(page, 3);
    ASSERT_TRUE(f.FindById(r, page));
    EXPECT_EQ(r.Kind, kWebpageKind);
    EXPECT_EQ(r.Name, "https://mail.example.com/");
    EXPECT_EQ(r.Target, "https://mail.example.com/");
    EXPECT_EQ(r.StartPosition, "");
    EXPECT_EQ(f.FindOrAddProgram(kWebpageKind, "HTTPS://MAIL.example.com/"), page);
    // Four records: three program paths and one page, none of them added twice.
    EXPECT_EQ(f.ReadRecordCount(), 4u);
}

TEST_F(ProgramsFileTest, NamesAndTargetsAreUniquePerKind)
{
    TProgramsFile f;
    TProgramRecord mail = Entry(kMailProgramKind, "Foxmail", "/opt/Foxmail/Foxmail");
    ASSERT_TRUE(f.AddProgram(mail));
    TProgramRecord sameName = Entry(kMailProgramKind, "FOXMAIL", "/usr/bin/other");
    EXPECT_FALSE(f.AddProgram(sameName)) << "name taken, even with another target";
    TProgramRecord sameTarget = Entry(kMailProgramKind, "Other", "/opt/Foxmail/Foxmail");
    EXPECT_FALSE(f.AddProgram(sameTarget));
    TProgramRecord page = Entry(kWebpageKind, "Foxmail", "https://foxmail.example.com/");
    EXPECT_TRUE(f.AddProgram(page)) << "a web page may share a mail program's name";

    TProgramRecord second = Entry(kMailProgramKind, "Foxmail1", "/opt/Foxmail1/Foxmail");
    ASSERT_TRUE(f.AddProgram(second));
    // The bare name and the name with suffix 1 are both taken, so the first free suffix is 2.
    EXPECT_EQ(f.UniqueProgramName(kMailProgramKind, "Foxmail"), "Foxmail2");
    // A name no entry of the kind has comes back unchanged.
    EXPECT_EQ(f.UniqueProgramName(kMailProgramKind, "Evolution"), "Evolution");
    TProgramRecord longest = Entry(kMailProgramKind, std::string(259, 'x'), "/opt/x");
    ASSERT_TRUE(f.AddProgram(longest));
    EXPECT_EQ(f.UniqueProgramName(kMailProgramKind, std::string(259, 'x')), "") << "no free name fits";

    // Updating: its own name again is fine, another entry's name is not.
    second.Comment = "kept";
    // Updating under its own Id leaves its own name out of the uniqueness check.
    EXPECT_TRUE(f.UpdateProgram(second, second.Id));
    second.Name = "foxmail";
    // A name equal to another entry's regardless of case is refused; the stored record keeps its
    // old name and the comment from the earlier update.
    EXPECT_FALSE(f.UpdateProgram(second, second.Id));
    TProgramRecord r;
    ASSERT_TRUE(f.FindById(r, second.Id));
    EXPECT_EQ(r.Name, "Foxmail1");
    EXPECT_EQ(r.Comment, "kept");
}

TEST_F(ProgramsFileTest, DefaultMailProgramSurvivesRebuildsWhileItsEntryLives)
{
    std::int32_t foxmail, evolution;
    {
        TProgramsFile f;
        foxmail = f.FindOrAddProgram(kMailProgramKind, "/opt/Foxmail/Foxmail");
        evolution = f.FindOrAddProgram(kMailProgramKind, "/opt/Evolution/evolution");
        // -1 means no default mail program is set.
        EXPECT_EQ(f.GetDefaultMailProgramId(), -1);
        f.SetDefaultMailProgramId(evolution);
        EXPECT_EQ(f.GetDefaultMailProgramId(), evolution);
        ASSERT_TRUE(f.DeleteById(foxmail));
        // Compact removes the deleted record but does not renumber the rest, so the default still
        // names the same Id.
        f.Compact();
        EXPECT_EQ(f.GetDefaultMailProgramId(), evolution) << "kept by the rebuild";
        EXPECT_EQ(f.ReadRecordCount(), 1u);
    }
    std::string bytes = ReadFileBytes(ProgramsFilePath());
    // The default is stored as a four-byte value at offset 29 of the file header.
    EXPECT_EQ(I32At(bytes, 29), evolution);

    // A file that was not closed cleanly is rebuilt on open and keeps it too.
    bytes[20] = 0;
    // With byte 20 cleared, the file reads as not closed cleanly, so the next open rebuilds it.
    WriteFileBytes(ProgramsFilePath(), bytes);
    {
        TProgramsFile f;
        EXPECT_EQ(f.GetDefaultMailProgramId(), evolution);
        // Deleting the entry: the stored value stays but no longer counts.
        ASSERT_TRUE(f.DeleteProgram(evolution));
        EXPECT_EQ(f.GetDefaultMailProgramId(), -1);
    }
    bytes = ReadFileBytes(ProgramsFilePath());
    // On disk, the deleted Id is still at offset 29.
    EXPECT_EQ(I32At(bytes, 29), evolution);

    // A web page is no default mail program.
    {
        TProgramsFile f;
        const std::int32_t page = f.FindOrAddProgram(kWebpageKind, "https://mail.example.com/");
        // The setter is given a web page Id, and the getter reads -1.
        f.SetDefaultMailProgramId(page);
        EXPECT_EQ(f.GetDefaultMailProgramId(), -1);
    }
}

TEST_F(ProgramsFileTest, WrongSignatureLosesTheDefaultMailProgram)
{
    std::int32_t foxmail;
    {
        TProgramsFile f;
        foxmail = f.FindOrAddProgram(kMailProgramKind, "/opt/Foxmail/Foxmail");
        f.SetDefaultMailProgramId(foxmail);
    }
    std::string bytes = ReadFileBytes(ProgramsFilePath());
    // Changing the first byte breaks the signature, so the open treats the file as damaged.
    bytes[0] = 'K';
    WriteFileBytes(ProgramsFilePath(), bytes);
    TProgramsFile f;
    // The rebuilt header holds -1 on disk as well, while the program records are carried over.
    EXPECT_EQ(f.GetDefaultMailProgramId(), -1);
    EXPECT_EQ(I32At(ReadFileBytes(ProgramsFilePath()), 29), -1);
    EXPECT_TRUE(f.ProgramIdExists(kMailProgramKind, foxmail)) << "the records survive";
}
