// The filter-update run against a real HTTP server, with update files and a module
// built and signed by the maintainer's tools.
#include "updates/filters_update_run.h"

#include "app/global_names.h"
#include "app/settings.h"
#include "filtering/filters_dll_proxy.h"
#include "filtering/filters_file.h"
#include "platform/codec.h"
#include "update_test_server.h"
#include "updates/check_for_updates.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <vector>

namespace fs = std::filesystem;

namespace {

// This is the module version the server publishes; it must differ from the loaded module's version
// so the swap is visible.
constexpr std::uint32_t kNewModuleVersion = 2099123101;

// Each status line is stored as UTF-8 so expectations can be written as UTF-8 literals. AfterLine
// runs inside Run as each line is reported, letting a test inspect the files in the middle of a
// run.
class TRecordingObserver : public TFiltersUpdateObserver {
public:
    void StatusLine(const std::string& text) override
    {
        Lines.push_back(CodePageToUtf8(text));
        if (AfterLine)
            AfterLine(Lines.back());
    }

    // rfind(start, 0) only matches at position 0, and the bool adds 0 or 1 per line.
    int Count(const std::string& start) const
    {
        int n = 0;
        for (const std::string& line : Lines)
            n += line.rfind(start, 0) == 0;
        return n;
    }

    std::vector<std::string> Lines;
    std::function<void(const std::string&)> AfterLine;
};

// Holds one subject rule as the tests compare it. The defaulted == compares every field, and the
// operator<< below lets gtest print a mismatch.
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

// The subject rules of the filters file in file order.
std::vector<TRuleSeen> SubjectRules()
{
    std::vector<TRuleSeen> seen;
    TFiltersFile filters;
    filters.IterateByKinds(CodeSet({kSubjectFilter}), true, true);
    // Every record is read into the file's own record object. It is kept only if the read
    // succeeded and the record is valid, and GoToNext advances either way, so a bad record is
    // skipped rather than ending the scan.
    TFilterRecord& r = filters.FilterRecord();
    filters.First();
    while (!filters.AtEnd()) {
        filters.ReadNext(r);
        if (filters.Stream.Good() && r.IsValid())
            seen.push_back({r.Filter.Condition, r.Filter.ActionType, r.HitCount, r.Filter.IsSystemFilter(),
                            r.UpdateVersion});
        filters.GoToNext();
    }
    // The scan begun by IterateByKinds is ended before the file object goes away.
    filters.EndScan();
    return seen;
}

// Gives only the conditions, for checks about order and presence.
std::vector<std::string> Conditions(const std::vector<TRuleSeen>& rules)
{
    std::vector<std::string> conditions;
    for (const TRuleSeen& r : rules)
        conditions.push_back(r.Condition);
    return conditions;
}

// Appends a user subject rule with a contains condition. The hit counts set here let the tests see
// which counts survive an update: "sale" keeps its 5 after becoming a system rule.
void AddUserRule(const std::string& text, std::uint8_t action, int hitCount)
{
    TFiltersFile filters;
    TFilterRecord record;
    record.Filter.FilterType = kSubjectFilter;
    record.Filter.ConditionType = kContains;
    record.Filter.Condition = text;
    record.Filter.ActionType = action;
    record.HitCount = hitCount;
    filters.Append(record);
}

// Each test starts with two user rules, three signed filter updates (107 to 109), a signed module,
// and an info file naming update 109 and the new module version.
class FiltersUpdateRunTest : public UpdateServerTest {
protected:
    void SetUp() override
    {
        UpdateServerTest::SetUp();
        AddUserRule("sale", kKillAction, 5);
        AddUserRule("lottery", kKillAction, 3);
        // 107 makes "sale" a spam rule and adds a kill rule before an accept rule,
        // 108 deletes "lottery", 109 changes the kill rule's action.
        ASSERT_TRUE(Server.PublishFilterUpdate(107, 2024050101,
                                               "--type 1 --condition 1 --value sale --action 2\n"
                                               "--type 1 --condition 1 --value 'free money' --action 3\n"
                                               "--type 1 --condition 1 --value newsletter --action 0\n"));
        ASSERT_TRUE(Server.PublishFilterUpdate(108, 2024050201, "--delete --type 1 --condition 1 --value lottery --action 3\n"));
        ASSERT_TRUE(Server.PublishFilterUpdate(109, 2024050301, "--type 1 --condition 1 --value 'free money' --action 4\n"));
        ASSERT_TRUE(Server.PublishModule(kNewModuleVersion));
        PublishInfo(109, kNewModuleVersion);
    }

    // Seven zeros suit three-digit numbers: 107 gives "0000000107.dat".
    std::string UpdateUrl(int number) const { return Server.Url() + "/update/0000000" + std::to_string(number) + ".dat"; }
    std::string ModuleUrl() const { return Server.Url() + "/update/filtersdll.dat"; }
    // Checks the home's updates folder, where fetched files stay between runs.
    static bool InUpdates(const std::string& name) { return fs::exists(HomePath(std::string(kUpdatesFolder) + name)); }
};

} // namespace

TEST_F(FiltersUpdateRunTest, MergesEveryUpdateInOrderSwapsTheModuleAndRewritesOnceAtTheEnd)
{
    TUpdateCheckResults r;
    // CheckForUpdates reads the published info, and its results build the run: three updates plus
    // the module make FileCount 4.
    ASSERT_TRUE(CheckForUpdates(r));
    ASSERT_TRUE(r.FiltersAvailable);
    ASSERT_TRUE(r.NewModule);
    TFiltersUpdateRun run(r.NewModule, r.NextUpdateNumber, r.LatestFiltersVersion, r.FiltersAvailable);
    EXPECT_EQ(run.FileCount(), 4);

    // Recording the version before the run lets the later check prove the module was replaced.
    const std::uint32_t oldModule = TFiltersDllProxy::Instance().ModuleVersion();
    ASSERT_NE(oldModule, kNewModuleVersion);
    TRecordingObserver observer;
    std::vector<std::string> afterFirstMerge;
    // Runs synchronously when the success line for 0000000107.dat is reported, capturing the
    // file's order before the final rewrite.
    observer.AfterLine = [&](const std::string& line) {
        if (line == "已成功处理邮件规则更新库 0000000107.dat 。")
            afterFirstMerge = Conditions(SubjectRules());
    };
    EXPECT_EQ(run.Run(observer), TFiltersUpdateRun::TOutcome::Completed);

    // Four downloads, each with its signature, in number order and the module last.
    for (const char* path : {"update/0000000107.dat", "update/0000000108.dat", "update/0000000109.dat",
                             "update/filtersdll.dat"}) {
        // Each file and its .sig must be fetched exactly once, so nothing is downloaded twice.
        EXPECT_EQ(Server.Requests(path), 1) << path;
        EXPECT_EQ(Server.Requests(std::string(path) + ".sig"), 1) << path;
    }
    // Comparing the download-start lines in order proves the updates came in number order with the
    // module last.
    std::vector<std::string> starts;
    for (const std::string& line : observer.Lines)
        if (line.rfind("开始下载 ", 0) == 0)
            starts.push_back(line);
    EXPECT_EQ(starts, (std::vector<std::string>{"开始下载 " + UpdateUrl(107) + " ...", "开始下载 " + UpdateUrl(108) + " ...",
                                                "开始下载 " + UpdateUrl(109) + " ...", "开始下载 " + ModuleUrl() + " ..."}));
    // The module's success line comes last, so nothing else is reported after the module is
    // handled.
    EXPECT_EQ(observer.Lines.back(), "已成功处理邮件规则动态链接库 Filters.so 。");

    // Right after the first merge the file was still in merge order; the rewrite at the
    // end put the accept rule first, then the kill rule, then the spam rule.
    EXPECT_EQ(afterFirstMerge, (std::vector<std::string>{"sale", "lottery", "free money", "newsletter"}));
    // "lottery" is gone because 108 deleted it. "free money" carries update version 109 because
    // 109 changed its action. Every remaining rule is now a system rule, and only "sale" has a
    // non-zero hit count.
    EXPECT_EQ(SubjectRules(), (std::vector<TRuleSeen>{{"newsletter", kAcceptAction, 0, true, 107},
                                                      {"free money", kComplainAndKillAction, 0, true, 109},
                                                      {"sale", kMarkSpamAction, 5, true, 107}}));
    EXPECT_TRUE(fs::exists(DataFilePath(kUserFiltersFileName))); // the rewrite's safety copy
    // A fresh file object reads the stored numbers, which must be those of the last merged update:
    // 109 and 2024050301.
    TFiltersFile filters;
    EXPECT_EQ(filters.UpdateNumber(), 109u);
    EXPECT_EQ(filters.FiltersVersion(), 2024050301u);

    // The module was swapped and loaded again.
    EXPECT_EQ(TFiltersDllProxy::Instance().ModuleVersion(), kNewModuleVersion);
    EXPECT_TRUE(fs::exists(HomePath(kFiltersModuleName)));
    EXPECT_FALSE(InUpdates(kFiltersModuleName));
    EXPECT_FALSE(InUpdates(std::string(kFiltersModuleName) + ".sig"));
    EXPECT_FALSE(InUpdates("filtersdll.dat"));
    // The update files stay for a later run, with their signatures.
    EXPECT_TRUE(InUpdates("0000000109.dat"));
    EXPECT_TRUE(InUpdates("0000000109.dat.sig"));
}

TEST_F(FiltersUpdateRunTest, AFailureStopsTheRunAndTheNextRunReusesWhatWasFetched)
{
    // Only 108 gets a bad signature. The run is built directly with no module, next update 107,
    // latest 109 and filters available.
    ASSERT_TRUE(Server.SignWithOtherKey("update/0000000108.dat"));
    TFiltersUpdateRun run(false, 107, 109, true);
    TRecordingObserver first;
    EXPECT_EQ(run.Run(first), TFiltersUpdateRun::TOutcome::Failed);
    // The run stops at 108: 109 is never requested, and neither 108 nor its .sig is kept for
    // reuse.
    EXPECT_EQ(first.Lines.back(), "下载 " + UpdateUrl(108) + " 失败。");
    EXPECT_EQ(Server.Requests("update/0000000109.dat"), 0);
    EXPECT_FALSE(InUpdates("0000000108.dat"));
    EXPECT_FALSE(InUpdates("0000000108.dat.sig"));
    // 107 stays merged, and the rewrite still ran.
    EXPECT_EQ(TFiltersFile().UpdateNumber(), 107u);
    // The order already differs from merge order, so the rewrite ran although the run failed.
    EXPECT_EQ(Conditions(SubjectRules()), (std::vector<std::string>{"newsletter", "lottery", "free money", "sale"}));

    // The same run object runs again once 108 carries a valid signature.
    ASSERT_TRUE(Server.Sign("update/0000000108.dat"));
    TRecordingObserver second;
    EXPECT_EQ(run.Run(second), TFiltersUpdateRun::TOutcome::Completed);
    // 107 was still requested only once, so the second run took it from the updates folder; 108
    // was fetched twice because the first copy was dropped.
    EXPECT_EQ(Server.Requests("update/0000000107.dat"), 1);
    EXPECT_EQ(Server.Requests("update/0000000108.dat"), 2);
    EXPECT_EQ(Server.Requests("update/0000000109.dat"), 1);
    // The reused file is announced and processed, with no transfer in between.
    const std::vector<std::string> reused(second.Lines.begin(), second.Lines.begin() + 4);
    EXPECT_EQ(reused, (std::vector<std::string>{"开始下载 " + UpdateUrl(107) + " ...", "已成功下载 " + UpdateUrl(107) + " 。",
                                                "正处理邮件规则更新库 0000000107.dat ...",
                                                "已成功处理邮件规则更新库 0000000107.dat 。"}));
    EXPECT_EQ(TFiltersFile().UpdateNumber(), 109u);
}

TEST_F(FiltersUpdateRunTest, ACancelTakesEffectBeforeTheNextFile)
{
    class TCancelAfterOne : public TRecordingObserver {
    public:
        // Called before each file with the count already done. Returning false once one file is
        // done cancels the run. Asked being {0, 1} shows the run asks before the first and second
        // files and stops asking after a refusal.
        bool ContinueWithNextFile(std::int64_t filesDone) override
        {
            Asked.push_back(filesDone);
            return filesDone < 1;
        }
        std::vector<std::int64_t> Asked;
    } observer;
    // The module is requested here, yet the cancel before the second file means neither 108 nor
    // the module is fetched.
    TFiltersUpdateRun run(true, 107, 109, true);
    EXPECT_EQ(run.Run(observer), TFiltersUpdateRun::TOutcome::Cancelled);
    EXPECT_EQ(observer.Asked, (std::vector<std::int64_t>{0, 1}));
    EXPECT_EQ(observer.Lines.back(), "已成功处理邮件规则更新库 0000000107.dat 。");
    EXPECT_EQ(Server.Requests("update/0000000108.dat"), 0);
    EXPECT_EQ(Server.Requests("update/filtersdll.dat"), 0);
    // What was merged stays merged, in order.
    EXPECT_EQ(TFiltersFile().UpdateNumber(), 107u);
    EXPECT_EQ(Conditions(SubjectRules()), (std::vector<std::string>{"newsletter", "lottery", "free money", "sale"}));
}

TEST_F(FiltersUpdateRunTest, WithoutAValidSignatureNothingIsMergedOrLoaded)
{
    const std::uint32_t oldModule = TFiltersDllProxy::Instance().ModuleVersion();
    struct Case {
        const char* Name;
        bool Module;
        std::function<void()> Spoil;
    };
    const Case cases[] = {
        {"update without signature", false, [&] { Server.Remove("update/0000000107.dat.sig"); }},
        {"update signed by another key", false, [&] { Server.SignWithOtherKey("update/0000000107.dat"); }},
        {"signed file that is no update file", false,
         [&] {
             Server.Publish("update/0000000107.dat", "<html>moved</html>");
             Server.Sign("update/0000000107.dat");
         }},
        {"no key configured", false, [&] { TSettings().SetUpdatePublicKey(""); }},
        {"module without signature", true, [&] { Server.Remove("update/filtersdll.dat.sig"); }},
        {"module signed by another key", true, [&] { Server.SignWithOtherKey("update/filtersdll.dat"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        c.Spoil();
        // Each case runs a single file: next and latest are both 107, and the run includes either
        // the module or the update, never both.
        TFiltersUpdateRun run(c.Module, 107, 107, !c.Module);
        TRecordingObserver observer;
        EXPECT_EQ(run.Run(observer), TFiltersUpdateRun::TOutcome::Failed);
        EXPECT_EQ(observer.Lines.back(), "下载 " + (c.Module ? ModuleUrl() : UpdateUrl(107)) + " 失败。");

        // The user rules and update number 0 show nothing was merged.
        EXPECT_EQ(Conditions(SubjectRules()), (std::vector<std::string>{"sale", "lottery"}));
        EXPECT_EQ(TFiltersFile().UpdateNumber(), 0u);
        EXPECT_FALSE(InUpdates("0000000107.dat"));
        EXPECT_FALSE(InUpdates("0000000107.dat.sig"));

        // Releasing and re-creating the instance shows which module a fresh load finds; the old
        // version proves nothing new was put in place.
        TFiltersDllProxy::ReleaseInstance();
        EXPECT_EQ(TFiltersDllProxy::Instance().ModuleVersion(), oldModule);
        EXPECT_FALSE(fs::exists(HomePath(kFiltersModuleName)));
        EXPECT_FALSE(InUpdates(kFiltersModuleName));
        EXPECT_FALSE(InUpdates("filtersdll.dat"));
        EXPECT_FALSE(InUpdates("filtersdll.dat.sig"));

        // Restore what the case spoiled.
        Server.Configure();
        // The cases share one server, so each must start from a validly signed 107 and module. The
        // rule inside is irrelevant because every case expects failure.
        ASSERT_TRUE(Server.PublishFilterUpdate(107, 2024050101, "--type 1 --condition 1 --value x --action 3\n"));
        ASSERT_TRUE(Server.Sign("update/filtersdll.dat"));
    }
}
