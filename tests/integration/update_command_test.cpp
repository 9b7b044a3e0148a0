// quorvix-cli update check / update filters against a real HTTP server.
#include "app/global_names.h"
#include "app/settings.h"
#include "filtering/filters_dll_proxy.h"
#include "update_test_server.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class UpdateCommandTest : public UpdateServerTest {
protected:
    // Runs the CLI against the fixture's home with "update VERB" and returns its exit code and
    // both output streams.
    TRunResult Cli(const std::string& verb) const { return RunCli(Home.Folder(), {"update", verb}); }
    std::string Url(const std::string& path) const { return Server.Url() + "/" + path; }
    // The status lines of one file that is downloaded.
    std::string Downloaded(const std::string& path) const
    {
        // The status lines are fixed texts around the file's full URL; the last one reports
        // success, which the signature test cuts off by searching for its opening.
        return "开始下载 " + Url(path) + " ...\n"
               "正解析网络地址...\n"
               "正连接网络服务器...\n"
               "已连接到网络服务器\n"
               "正断开与网络服务器的连接...\n"
               "已与网络服务器断开连接\n"
               "已成功下载 " + Url(path) + " 。\n";
    }
};

} // namespace

TEST_F(UpdateCommandTest, CheckPrintsWhatIsNew)
{
    Server.Publish("update/luinfo.txt", "LatestSoftVersion=1.2.3\r\nLatestFiltersVersion=108\r\n");
    Server.Publish("update/fduinfo.txt", "LatestFiltersDllDate=2099123101\r\n");
    Server.Publish("update/suinfo.txt", "LatestSoftVersion=1.2.3\r\nReleaseDate=20240301\r\n"
                                        "FileURL=http://example.com/setup.exe\r\nNewsURL=http://example.com/news\r\n");
    TRunResult r = Cli("check");
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    // The rows are TAB-separated: version 1.2.3 shows as 1.02.0003, the release date gets dashes,
    // and the rules row shows the next update number 107 beside the published 108.
    EXPECT_EQ(r.Out, "Quorvix\t1.02.0003\tnew\t2024-03-01\thttp://example.com/setup.exe\thttp://example.com/news\n"
                     "Rules\t107\t108\tnew\n"
                     "Filters\t2099123101\tnew\n");

    Server.Publish("update/luinfo.txt", "LatestSoftVersion=1.0.0\r\nLatestFiltersVersion=106\r\n"
                                        "CanUpdateFiltersMinSoftVersion=2.0.0\r\n");
    Server.Publish("update/fduinfo.txt", "LatestFiltersDllDate=1\r\n");
    r = Cli("check");
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    // Here nothing is newer: 106 is below the next number 107 and module 1 is older. The minimum
    // version 2.0.0 adds a final notice line while the exit code stays 0.
    EXPECT_EQ(r.Out, "Quorvix\t1.00\tnone\n"
                     "Rules\t107\t106\tnone\n"
                     "Filters\t1\tnone\n"
                     "目前版本的 Quorvix 软件不能继续更新邮件规则。请直接升级软件到最新版本。\n");

    Server.Remove("update/fduinfo.txt");
    r = Cli("check");
    // When fduinfo.txt is missing, the command exits with 1 and reports through stderr only.
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_EQ(r.Err, "从网上获取软件最新版本信息失败。可能是您还未连接到Internet或相关网络服务器暂时不能访问。\n");
}

TEST_F(UpdateCommandTest, FiltersRunsTheUpdateWithItsStatusTexts)
{
    ASSERT_TRUE(Server.PublishFilterUpdate(107, 2024050101, "--type 1 --condition 1 --value sale --action 3\n"));
    ASSERT_TRUE(Server.PublishModule(2099123101));
    // The info files name both the update 107 and the module just published, so the command
    // downloads and processes both, in the order of the expected output.
    PublishInfo(107, 2099123101);
    TRunResult r = Cli("filters");
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_EQ(r.Out, Downloaded("update/0000000107.dat") +
                         "正处理邮件规则更新库 0000000107.dat ...\n"
                         "已成功处理邮件规则更新库 0000000107.dat 。\n"
                         "\n" +
                         Downloaded("update/filtersdll.dat") +
                         "正处理邮件规则动态链接库 Filters.so ...\n"
                         "已成功处理邮件规则动态链接库 Filters.so 。\n"
                         "更新邮件规则完毕！\n");
    // The module now in the home reports the published version, and the rules list holds the
    // rule's value, so both downloads were applied and not only fetched.
    EXPECT_EQ(TFiltersDllProxy(HomePath(kFiltersModuleName)).ModuleVersion(), 2099123101u);
    TRunResult rules = RunCli(Home.Folder(), {"filters", "list"});
    EXPECT_NE(rules.Out.find("'sale'"), std::string::npos) << rules.Out;

    r = Cli("filters");
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    // A second run finds nothing newer and prints one line, still exiting with 0.
    EXPECT_EQ(r.Out, "暂时没有邮件规则可更新。\n");
}

TEST_F(UpdateCommandTest, FiltersFailsOnABadSignatureAnOldProgramOrNoServer)
{
    ASSERT_TRUE(Server.PublishFilterUpdate(107, 2024050101, "--type 1 --condition 1 --value sale --action 3\n"));
    ASSERT_TRUE(Server.SignWithOtherKey("update/0000000107.dat"));
    PublishInfo(107, 0);
    TRunResult r = Cli("filters");
    EXPECT_EQ(r.ExitCode, 1);
    // With a signature made by the other key, the download prints every status line except the
    // success line, then a failure line, and the command exits with 1.
    EXPECT_EQ(r.Out, Downloaded("update/0000000107.dat").substr(0, Downloaded("update/0000000107.dat").rfind("已成功")) +
                         "下载 " + Url("update/0000000107.dat") + " 失败。\n");
    EXPECT_EQ(r.Err, "更新邮件规则未能全部完成！已成功处理的更新仍然有效，请稍后再试。\n");

    Server.Publish("update/luinfo.txt", "LatestFiltersVersion=107\r\nCanUpdateFiltersMinSoftVersion=1.0.1\r\n");
    r = Cli("filters");
    EXPECT_EQ(r.ExitCode, 1);
    // A minimum program version of 1.0.1 stops the command before any download, leaving only the
    // notice on stdout.
    EXPECT_EQ(r.Out, "目前版本的 Quorvix 软件不能继续更新邮件规则。请直接升级软件到最新版本。\n");

    TSettings().SetUpdateServerURL("");
    r = Cli("filters");
    EXPECT_EQ(r.ExitCode, 1);
    // Without a server URL nothing goes to stdout and the command exits with 1 and one message on
    // stderr.
    EXPECT_EQ(r.Out, "");
    EXPECT_EQ(r.Err, "从网上获取邮件规则更新信息失败。可能是您还未连接到Internet或相关网络服务器暂时不能访问。\n");
}
