// quorvix-cli run as a program: filters commands and the rules line of version.
#include "app/global_names.h"
#include "filtering/filters_file.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

// Splits output into lines and each line into tab-separated fields; getline drops a trailing empty
// field, and an empty line gives an empty row.
std::vector<std::vector<std::string>> Rows(const std::string& out)
{
    std::vector<std::vector<std::string>> rows;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        std::vector<std::string> fields;
        std::istringstream parts(line);
        std::string field;
        while (std::getline(parts, field, '\t'))
            fields.push_back(field);
        rows.push_back(fields);
    }
    return rows;
}

// Returns part repeated times times, or an empty string when times is zero or less; Repeat("a*",
// 16) is 32 characters holding 16 stars.
std::string Repeat(const std::string& part, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += part;
    return out;
}

class FiltersCommandTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(Run({"init"}).ExitCode, 0); }
    TRunResult Run(const std::vector<std::string>& args) const { return RunCli(Home.Folder(), args); }
    // args is taken by value, so putting "filters add" in front never changes the caller's vector.
    TRunResult Add(std::vector<std::string> args) const
    {
        args.insert(args.begin(), {"filters", "add"});
        return Run(args);
    }

    TTempHome Home;
};

} // namespace

TEST_F(FiltersCommandTest, RefusesWhatTheTablesDoNotOfferAndLeavesTheFileAsItWas)
{
    ASSERT_EQ(Add({"--type", "1", "--condition", "1", "--value", "viagra", "--action", "3"}).ExitCode, 0);
    // The first opening for writing after the add merges the safety copy it wrote (a
    // one-time change); list and export only read, an import of what is there writes.
    ASSERT_EQ(Run({"filters", "export", FiltersFilePath() + ".exported"}).ExitCode, 0);
    // Importing the file's own export adds nothing, so it prints 0, but it writes, and that write
    // makes the one-time merge happen before "before" is read.
    ASSERT_EQ(Run({"filters", "import", FiltersFilePath() + ".exported"}).Out, "0\n");
    const std::string before = ReadFileBytes(FiltersFilePath());
    struct TCase {
        std::vector<std::string> Args;
        std::string Says;
    };
    // Each case is a refused add paired with a piece of text that its error message must contain.
    const TCase cases[] = {
        {{"--type", "2", "--condition", "5", "--value", "x", "--action", "3"}, "condition 5 is not offered for filter type 2"},
        {{"--type", "8", "--condition", "1", "--value", "x", "--action", "3"}, "(offered: 13 14)"},
        {{"--type", "1", "--condition", "18", "--value", "x", "--action", "3"}, "not offered"},
        {{"--type", "3", "--condition", "1", "--value", "tw", "--action", "3"}, "filter type 3 is not offered"},
        {{"--type", "9", "--condition", "4", "--value", "a@b.c", "--action", "0"}, "friends add"},
        {{"--type", "1", "--condition", "1", "--value", "x", "--action", "6"}, "action 6 is not offered"},
        {{"--type", "64", "--action", "5"}, "action 5 is not offered"},
        {{"--type", "64", "--condition", "1", "--action", "3"}, "--condition"},
        {{"--type", "64", "--action", "4", "--recipients", "1"}, "sender"},
        {{"--type", "1", "--condition", "1", "--value", "x", "--action", "3", "--recipients", "4"}, "--recipients"},
        {{"--type", "1", "--condition", "1", "--value", "x", "--action", "4", "--recipients", "32"}, "--recipients"},
        {{"--type", "1", "--condition", "1", "--value", "x", "--action", "0", "--kill-anyway"}, "--kill-anyway"},
        {{"--type", "1", "--condition", "11", "--value", "x", "--action", "3"}, "--value is not taken"},
        {{"--type", "1", "--condition", "11", "--action", "3", "--case-sensitive"}, "--case-sensitive"},
        {{"--type", "1", "--condition", "1", "--action", "3"}, "邮件规则条件不能为空。"},
        {{"--type", "1", "--condition", "1", "--value", std::string(64, 'x'), "--action", "3"}, "longer than 63"},
        {{"--type", "0", "--condition", "1", "--value", "x", "--wildcard", "--action", "3"}, "--wildcard"},
        {{"--type", "1", "--condition", "1", "--value", Repeat("a*", 16), "--wildcard",
          "--action", "3"},
         "通配符过多"},
        {{"--type", "0", "--condition", "0", "--action", "3"}, "请选择一种邮件规则条件类型。"},
        {{"--type", "0", "--condition", "1", "--value", "x", "--look-in", "256", "--action", "3"}, "--look-in"},
        {{"--type", "0", "--condition", "1", "--value", "x", "--look-in", "0", "--action", "3"}, "必须至少选择一个查看字段。"},
        {{"--type", "1", "--condition", "1", "--value", "x", "--field", "To", "--action", "3"}, "--field"},
        {{"--type", "4", "--condition", "1", "--value", "x", "--action", "3"}, "邮件头字段名称不能为空。"},
        {{"--type", "4", "--condition", "1", "--value", "x", "--field", "Subject", "--address-only", "--action", "3"},
         "--address-only"},
        {{"--type", "6", "--condition", "20", "--value", "2004-02-30", "--action", "3"}, "YYYY-MM-DD"},
        {{"--type", "5", "--condition", "4", "--value", "5", "--action", "3"}, "priority"},
        {{"--type", "7", "--condition", "22", "--value", "10", "--action", "3"}, "邮件规则条件不能为空。"},
        {{"--type", "1", "--condition", "1", "--value", "Viagra", "--action", "2"}, "已有一个相似的邮件规则存在"},
        {{"--type", "1", "--condition", "1", "--value", "x"}, "--action is required"},
        {{"--type", "x1", "--condition", "1", "--value", "x", "--action", "3"}, "invalid value for --type"},
    };
    // A refused add must exit with 2, name its reason and leave the filters file byte for byte as
    // it was.
    for (const TCase& c : cases) {
        TRunResult r = Add(c.Args);
        EXPECT_EQ(r.ExitCode, 2) << c.Says;
        EXPECT_NE(r.Err.find(c.Says), std::string::npos) << r.Err;
        EXPECT_EQ(ReadFileBytes(FiltersFilePath()), before) << c.Says;
    }
}

TEST_F(FiltersCommandTest, AddsInEvaluationOrderAndLists)
{
    // Add prints the record's byte offset; the first record sits at 38, just after the header.
    ASSERT_EQ(Add({"--type", "1", "--condition", "1", "--value", "Hello", "--action", "0"}).Out, "38\n");
    TRunResult kill = Add({"--type", "0", "--condition", "6", "--value", "sales", "--condition2", "4", "--value2",
                           "spam.example", "--action", "3", "--kill-anyway"});
    ASSERT_EQ(kill.ExitCode, 0) << kill.Err;
    EXPECT_EQ(kill.Out, "38\n"); // before the accept rule after the rewrite
    ASSERT_EQ(Add({"--type", "7", "--condition", "22", "--value", "5000", "--value2", "1000", "--action", "2"}).ExitCode, 0);
    ASSERT_EQ(Add({"--type", "4", "--condition", "14", "--field", "X-Spam", "--action", "1"}).ExitCode, 0);
    ASSERT_EQ(Add({"--type", "2", "--condition", "2", "--value", "c?eap", "--wildcard", "--action", "4"}).ExitCode, 0);
    ASSERT_EQ(Add({"--type", "68", "--action", "4"}).ExitCode, 0);
    // The ignore action on type 69 makes no record, so -1 is printed and the list below still has
    // six rows.
    ASSERT_EQ(Add({"--type", "69", "--action", "6"}).Out, "-1\n"); // an ignored test is no record

    // The list is in evaluation order, not in the order the rules were added: the kill rule comes
    // first, and the header-field rule added fourth comes last.
    auto rows = Rows(Run({"filters", "list"}).Out);
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"38", "0", "发件人", "开始于 'sales'", "等于 'spam.example'", "3",
                                                 "杀除", "0", "USER"}));
    EXPECT_EQ(rows[1][3], "包含 'hello'");
    EXPECT_EQ(rows[2][3], "通配符包含词 'c?eap'");
    EXPECT_EQ(rows[3][2], "邮件头中日期字段非法");
    EXPECT_EQ(rows[4][3], "在 1000 至 5000 之间");
    EXPECT_EQ(rows[5][3], "存在");
    EXPECT_EQ(rows[5][4], "X-Spam");

    // The suspicious test's complaint goes to the default recipients (abuse and postmaster).
    std::int64_t test = std::stoll(rows[3][0]);
    {
        TFiltersFile file;
        file.ReadAt(file.FilterRecord(), test);
        EXPECT_EQ(file.FilterRecord().Filter.ActionExtInfo, 12);
        file.WriteHitCountAt(test, 5);
    }
    // Choosing another action changes that record; it keeps its hit count.
    ASSERT_EQ(Add({"--type", "68", "--action", "2", "--recipients", "0"}).ExitCode, 2);
    // Adding type 68 again replaces the action of the existing record instead of adding a seventh
    // one.
    ASSERT_EQ(Add({"--type", "68", "--action", "2"}).ExitCode, 0);
    rows = Rows(Run({"filters", "list"}).Out);
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[3][2], "邮件头中日期字段非法");
    EXPECT_EQ(rows[3][5], "2");
    EXPECT_EQ(rows[3][7], "5");
}

TEST_F(FiltersCommandTest, RemoveExportAndImport)
{
    ASSERT_EQ(Add({"--type", "1", "--condition", "1", "--value", "one", "--action", "3"}).ExitCode, 0);
    ASSERT_EQ(Add({"--type", "1", "--condition", "1", "--value", "two", "--action", "3"}).ExitCode, 0);
    std::string backup = Home("backup.bak");
    ASSERT_EQ(Run({"filters", "export", backup}).ExitCode, 0);

    // Offset 39 lies inside the first record, so nothing starts there and the remove is refused.
    EXPECT_EQ(Run({"filters", "remove", "39"}).ExitCode, 2); // no record starts there
    EXPECT_EQ(Run({"filters", "remove", "38"}).ExitCode, 0);
    auto rows = Rows(Run({"filters", "list"}).Out);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][3], "包含 'two'");
    // One 153-byte record after the 38-byte header proves that the removed record is gone from the
    // file, not just hidden.
    EXPECT_EQ(ReadFileBytes(FiltersFilePath()).size(), 38u + 153u); // rewritten without the deleted record

    // The backup holds both rules; only "one" is missing, so the first import adds 1 and the
    // second adds 0.
    EXPECT_EQ(Run({"filters", "import", backup}).Out, "1\n");
    EXPECT_EQ(Run({"filters", "import", backup}).Out, "0\n");
    EXPECT_EQ(Rows(Run({"filters", "list"}).Out).size(), 2u);

    {
        // A rule that arrived with the no-delete bit.
        TFiltersFile file;
        TFilterRecord r;
        r.Filter.FilterType = kSubjectFilter;
        r.Filter.ConditionType = kContains;
        r.Filter.Condition = "kept";
        r.Filter.ActionType = kKillAction;
        r.Filter.Attributes = kNoDeleteAttribute | kSystemFilterAttribute;
        // The record is appended directly through TFiltersFile, so the remove command meets a
        // record that carries the no-delete bit.
        file.Append(r);
    }
    // The third record starts at 38 + 2 * 153 = 344.
    TRunResult removed = Run({"filters", "remove", std::to_string(38 + 2 * 153)});
    EXPECT_EQ(removed.ExitCode, 2);
    EXPECT_NE(removed.Err.find("cannot be deleted"), std::string::npos);
}

TEST_F(FiltersCommandTest, VersionShowsTheRuleSet)
{
    TRunResult none = Run({"version"});
    ASSERT_EQ(none.ExitCode, 0);
    EXPECT_NE(none.Out.find("\nRules\tnone\n"), std::string::npos) << none.Out;
    {
        TFiltersFile file;
        // Version 2004032601 is listed with the date 2004-03-26, taken from its first eight
        // digits.
        file.SetFiltersVersion(2004032601);
    }
    const std::string before = ReadFileBytes(FiltersFilePath());
    TRunResult set = Run({"version"});
    EXPECT_NE(set.Out.find("\nRules\t2004032601\t2004-03-26\n"), std::string::npos) << set.Out;
    // Version only reads: the filters file keeps the same bytes.
    EXPECT_EQ(ReadFileBytes(FiltersFilePath()), before);
}
