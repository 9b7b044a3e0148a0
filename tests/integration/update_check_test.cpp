// The update check against a real HTTP server.
#include "updates/check_for_updates.h"

#include "app/global_names.h"
#include "app/open_with_retry.h"
#include "app/settings.h"
#include "filtering/filters_dll_proxy.h"
#include "filtering/filters_file.h"
#include "update_test_server.h"

#include <QEventLoop>

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// Each test of this fixture gets a fresh home and a fresh served folder, so what one test
// publishes or changes cannot reach another.
class UpdateCheckTest : public UpdateServerTest {
protected:
    // Both info files are replaced together, so each case in a loop sees only its own pair and
    // nothing left from the case before.
    void PublishFiles(const std::string& luinfo, const std::string& fduinfo) const
    {
        Server.Publish("update/luinfo.txt", luinfo);
        Server.Publish("update/fduinfo.txt", fduinfo);
    }
    // Reads the version through the proxy's shared instance; the fixture's TearDown releases that
    // instance, so the next test loads its own.
    static std::uint32_t LoadedModuleVersion() { return TFiltersDllProxy::Instance().ModuleVersion(); }
};

} // namespace

TEST_F(UpdateCheckTest, ComparesTheServersFilesWithWhatIsInstalled)
{
    // The expected module lines are built from what is loaded now: "module" names exactly the
    // installed version, which is no update, and "newerModule" names one more, which is.
    const std::uint32_t installed = LoadedModuleVersion();
    ASSERT_NE(installed, 0u);
    const std::string module = "LatestFiltersDllDate=" + std::to_string(installed) + "\r\n";
    const std::string newerModule = "LatestFiltersDllDate=" + std::to_string(installed + 1) + "\r\n";
    struct Case {
        const char* Name;
        std::string Luinfo, Fduinfo;
        bool NewSoftware, FiltersAvailable, ProgramTooOld, NewModule;
        std::uint32_t LatestFilters;
    };
    // The expectations fix how the check reads the published text: keys match in any letter case,
    // "2.1" counts as newer than the running program while "2" does not, and empty files leave
    // every flag false with a latest filters version of 0.
    const Case cases[] = {
        {"update 106 is no update", "LatestSoftVersion=1.0.0\r\nLatestFiltersVersion=106\r\n", module,
         false, false, false, false, 106},
        {"update 107 is the first", "LatestSoftVersion=1.0.0\r\nLatestFiltersVersion=107\r\n", module,
         false, true, false, false, 107},
        {"keys in lower case", "latestsoftversion=1.0.1\r\nlatestfiltersversion=110\r\n",
         "latestfiltersdlldate=" + std::to_string(installed + 1) + "\r\n", true, true, false, true, 110},
        {"2.1 reads as 2.0.0", "LatestSoftVersion=2.1\r\n", module, true, false, false, false, 0},
        {"2 reads as 0.0.0", "LatestSoftVersion=2\r\n", module, false, false, false, false, 0},
        {"program too old for rules", "CanUpdateFiltersMinSoftVersion=1.0.1\r\nLatestFiltersVersion=108\r\n",
         newerModule, false, true, true, true, 108},
        {"program too old for the module", "LatestFiltersVersion=108\r\n",
         newerModule + "CanUpdateFiltersDllMinSoftVersion=1.1.0\r\n", false, true, true, true, 108},
        {"empty files", "", "", false, false, false, false, 0},
    };
    for (const Case& c : cases) {
        PublishFiles(c.Luinfo, c.Fduinfo);
        TUpdateCheckResults r;
        // ASSERT ends the whole test at the first case whose check fails, and the streamed name
        // says which case it was.
        ASSERT_TRUE(CheckForUpdates(r)) << c.Name;
        // No case touches the home's filters file, so every case expects the same next update
        // number, 107; 106 is below it and 107 reaches it.
        EXPECT_EQ(r.NextUpdateNumber, 107u) << c.Name;
        EXPECT_EQ(r.NewSoftware, c.NewSoftware) << c.Name;
        EXPECT_EQ(r.FiltersAvailable, c.FiltersAvailable) << c.Name;
        EXPECT_EQ(r.ProgramTooOld, c.ProgramTooOld) << c.Name;
        EXPECT_EQ(r.NewModule, c.NewModule) << c.Name;
        EXPECT_EQ(r.LatestFiltersVersion, c.LatestFilters) << c.Name;
    }
}

TEST_F(UpdateCheckTest, TheNextUpdateFollowsTheFiltersFilesUpdateNumber)
{
    PublishInfo(120, 0);
    // With the filters file at update 119 the next one is 120, which the server's 120 reaches;
    // once it is set to 120 the next is 121, beyond anything published.
    TFiltersFile().SetUpdateNumber(119);
    TUpdateCheckResults r;
    ASSERT_TRUE(CheckForUpdates(r));
    EXPECT_EQ(r.NextUpdateNumber, 120u);
    EXPECT_TRUE(r.FiltersAvailable);
    TFiltersFile().SetUpdateNumber(120);
    ASSERT_TRUE(CheckForUpdates(r));
    EXPECT_FALSE(r.FiltersAvailable);
}

TEST_F(UpdateCheckTest, AWaitingModuleCountsAsInstalled)
{
    std::string error;
    // The module is built where a downloaded module waits in the home's updates folder; its
    // version then counts as installed, so publishing the same version is no new module and one
    // more is.
    ASSERT_TRUE(BuildTestModule(Home(std::string(kUpdatesFolder) + kFiltersModuleName), 2099123101, error)) << error;
    PublishInfo(0, 2099123101);
    TUpdateCheckResults r;
    ASSERT_TRUE(CheckForUpdates(r));
    EXPECT_FALSE(r.NewModule);
    PublishInfo(0, 2099123102);
    ASSERT_TRUE(CheckForUpdates(r));
    EXPECT_TRUE(r.NewModule);
    EXPECT_EQ(r.LatestModuleVersion, 2099123102u);
}

TEST_F(UpdateCheckTest, FailsWithoutEitherFileOrWithoutAServer)
{
    PublishInfo(108, 0);
    // With fduinfo.txt missing the check fails, but what it had already taken from luinfo.txt is
    // still in the results.
    Server.Remove("update/fduinfo.txt");
    TUpdateCheckResults r;
    EXPECT_FALSE(CheckForUpdates(r));
    EXPECT_EQ(r.LatestFiltersVersion, 108u); // luinfo.txt was read
    EXPECT_TRUE(r.FiltersAvailable);

    PublishInfo(108, 0);
    Server.Remove("update/luinfo.txt");
    // The request count is taken before the check, because the log counts every request since the
    // server started; an unchanged count shows that the check stopped before asking for
    // fduinfo.txt.
    int fduinfoRequests = Server.Requests("update/fduinfo.txt");
    EXPECT_FALSE(CheckForUpdates(r));
    EXPECT_EQ(Server.Requests("update/fduinfo.txt"), fduinfoRequests);

    PublishInfo(108, 0);
    // An empty server URL makes the check fail without any server being asked.
    TSettings().SetUpdateServerURL("");
    EXPECT_FALSE(CheckForUpdates(r));
}

TEST_F(UpdateCheckTest, TheBackgroundCheckEndsOnTheMainThread)
{
    // One above the loaded module's version, so NewModule must come out true.
    PublishInfo(107, LoadedModuleVersion() + 1);
    QEventLoop loop;
    bool success = false;
    TUpdateCheckResults results;
    Qt::HANDLE endThread = nullptr;
    auto* check = new TCheckForUpdates([&](bool ok, const TUpdateCheckResults& r) {
        success = ok;
        results = r;
        endThread = QThread::currentThreadId();
        loop.quit();
    });
    check->start();
    // exec returns only when the callback quits the loop, so the results are complete below;
    // comparing the callback's thread id with this one shows the end was delivered on the main
    // thread.
    loop.exec();
    EXPECT_TRUE(success);
    EXPECT_EQ(endThread, QThread::currentThreadId());
    EXPECT_TRUE(results.FiltersAvailable);
    EXPECT_TRUE(results.NewModule);
    EXPECT_EQ(results.NextUpdateNumber, 107u);
}

// A filters file that cannot be opened throws on the checking thread: the check fails
// quietly instead of ending the program.
TEST_F(UpdateCheckTest, TheBackgroundCheckFailsWhenTheFiltersFileCannotBeOpened)
{
    PublishInfo(107, 0);
    const std::string filters = FiltersFilePath();
    std::filesystem::remove(filters);
    std::filesystem::create_directory(filters); // no one can open a folder as a file
    const int savedLimit = OpenRetryLimitMs();
    // A short open-retry limit lets the failing open give up quickly; it is put back as soon as
    // the loop ends, before any expectation runs.
    SetOpenRetryLimitMs(50);
    QEventLoop loop;
    bool ended = false;
    // success starts true so that only the callback reporting failure can make it false.
    bool success = true;
    auto* check = new TCheckForUpdates([&](bool ok, const TUpdateCheckResults&) {
        ended = true;
        success = ok;
        loop.quit();
    });
    check->start();
    loop.exec();
    SetOpenRetryLimitMs(savedLimit);
    // The folder standing in for the filters file is taken away again, so the home is left without
    // it.
    std::filesystem::remove(filters);
    EXPECT_TRUE(ended);
    EXPECT_FALSE(success);
}
