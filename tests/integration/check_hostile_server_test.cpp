// A check against a POP3 server that misbehaves on purpose with its second message: the
// check ends within a bound set by the account's time-out, the other messages are
// stored, a server gone silent is told once, and Ctrl-C stops a read at once.
#include "test_server.h"

#include "support/cli_output.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

class THostileSetUp {
public:
    // rule: the scripted server's rule for RETR 2; timeout: the account's, in seconds.
    // second: message 2's file, else a corpus message; extra: more members of the config.
    THostileSetUp(const std::string& rule, int timeout, const std::string& second = "", const std::string& extra = "")
    {
        WriteFileBytes(Home("pop3.json"), "{\"user\": \"bob\", \"password\": \"secret\", \"messages\": [\"" +
                                              Pop3TestMessage("0001.eml") + "\", \"" +
                                              (second.empty() ? Pop3TestMessage("0002.eml") : second) +
                                              "\", \"" + Pop3TestMessage("0027.eml") + "\"], \"rules\": [" + rule +
                                              "]" + extra + "}");
        const int port = FreePort();
        Server = std::make_unique<TTestServer>("pop3-scripted.sh",
                                               std::vector<std::string>{std::to_string(port), Home("pop3.json")});
        Ready = Server->Started() && Cli({"init"}).ExitCode == 0 &&
                Cli({"account", "add", "--name", "Work", "--host", "127.0.0.1", "--port", std::to_string(port),
                     "--user", "bob", "--password-stdin", "--timeout", std::to_string(timeout), "--read-mode", "3"},
                    "secret\n").ExitCode == 0;
    }

    TRunResult Cli(const std::vector<std::string>& args, const std::string& input = "") const
    {
        return RunCli(Home.Folder(), args, input);
    }

    std::vector<std::string> StoredUidls() const
    {
        std::vector<std::string> uidls;
        for (const auto& row : OutputRows(Cli({"messages", "list"}).Out))
            if (row.size() >= 6)
                uidls.push_back(row[5]);
        std::sort(uidls.begin(), uidls.end());
        return uidls;
    }

    // The status lines of the account that report an error, but for the summary.
    static std::vector<std::string> ErrorLines(const std::string& out)
    {
        std::vector<std::string> lines;
        for (const auto& row : OutputRows(out))
            if (row.size() == 2 && row[0] == "Work" && !row[1].empty() && row[1][0] == '!' &&
                row[1].find("检查完毕") == std::string::npos)
                lines.push_back(row[1]);
        return lines;
    }

    TTempHome Home;
    std::unique_ptr<TTestServer> Server;
    bool Ready = false;
};

// The check runs under `timeout`, which kills it when it outlives any bound of its own.
TRunResult BoundedCheck(const THostileSetUp& setUp, int killAfter, const char* signal = "KILL")
{
    return RunProgram("/usr/bin/timeout", {"--preserve-status", "-s", signal, "-k", "60", std::to_string(killAfter), QUORVIX_CLI, "--home",
                                           setUp.Home.Folder(), "check"});
}

// A check that gets Ctrl-C `pause` seconds after the server has seen RETR 2; one still
// running 20 s later is killed and fails the test.
TRunResult CheckStoppedAfterRetr2(const THostileSetUp& setUp, int pause)
{
    const std::string script = "\"$0\" --home \"$1\" check & pid=$!; "
                               "until grep -q '^RETR 2$' \"$2\" 2>/dev/null || ! kill -0 $pid; do sleep 0.1; done; "
                               "sleep " + std::to_string(pause) + "; kill -INT $pid; "
                               "for i in $(seq 200); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done; "
                               "kill -KILL $pid 2>/dev/null; wait $pid";
    return RunProgram("/bin/sh", {"-c", script, QUORVIX_CLI, setUp.Home.Folder(), setUp.Home("commands.log")});
}

} // namespace

TEST(CheckHostileServer, OneBadMessageFailsAloneAndTheOthersAreStored)
{
    const struct {
        const char* Server;
        const char* Rule;
    } cases[] = {
        {"a message without end", R"({"command": "RETR 2", "action": "endless"})"},
        {"a line every 2 seconds", R"({"command": "RETR 2", "action": "trickle", "interval": 2})"},
        {"a 2 MiB line", R"({"command": "RETR 2", "action": "huge", "bytes": 2097152, "multi": true})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Server);
        // A 3-s time-out: the bad reply gets a few seconds, far below the kill bound.
        THostileSetUp setUp(c.Rule, 3);
        ASSERT_TRUE(setUp.Ready) << setUp.Server->Output();
        TRunResult check = BoundedCheck(setUp, 120);
        EXPECT_EQ(check.ExitCode, 1) << check.Out << check.Err; // done, with an error
        EXPECT_EQ(THostileSetUp::ErrorLines(check.Out).size(), 1u) << check.Out;
        EXPECT_EQ(setUp.StoredUidls(), (std::vector<std::string>{"uid-1", "uid-3"})) << check.Out;
    }
}

TEST(CheckHostileServer, AServerGoneSilentIsToldOnceAsATimeOut)
{
    THostileSetUp setUp(R"({"command": "RETR 2", "action": "silent"})", 2);
    ASSERT_TRUE(setUp.Ready) << setUp.Server->Output();
    TRunResult check = BoundedCheck(setUp, 120);
    EXPECT_EQ(check.ExitCode, 1) << check.Out;
    const std::vector<std::string> errors = THostileSetUp::ErrorLines(check.Out);
    ASSERT_EQ(errors.size(), 1u) << check.Out;
    EXPECT_NE(errors[0].find("超时"), std::string::npos) << errors[0];
    // Message 3 came first and was stored; message 1 was never reached.
    EXPECT_EQ(setUp.StoredUidls(), std::vector<std::string>{"uid-3"});
}

TEST(CheckHostileServer, CtrlCStopsAReadThatWouldTakeLong)
{
    // With a 60-s time-out the trickling reply would hold the check for over a minute.
    THostileSetUp setUp(R"({"command": "RETR 2", "action": "trickle", "interval": 1})", 60);
    ASSERT_TRUE(setUp.Ready) << setUp.Server->Output();
    TRunResult check = CheckStoppedAfterRetr2(setUp, 1);
    EXPECT_EQ(check.ExitCode, 1) << check.Out << check.Err;
    EXPECT_NE(check.Out.find("用户取消检查"), std::string::npos) << check.Out;
    EXPECT_EQ(setUp.StoredUidls(), std::vector<std::string>{"uid-3"});
}

// The same with the read sent ahead, before the kill of message 3 that takes its reply in.
TEST(CheckHostileServer, CtrlCStopsAReadSentAheadThatAnotherCommandWaitsFor)
{
    THostileSetUp setUp(R"({"command": "RETR 2", "action": "trickle", "interval": 1})", 60, "",
                        R"(, "pipelining": true, "list_listing": true)");
    ASSERT_TRUE(setUp.Ready) << setUp.Server->Output();
    ASSERT_EQ(setUp.Cli({"filters", "add", "--type", "4", "--field", "From", "--condition", "1", "--value",
                         "jbshvnthwigaf", "--action", "3"}).ExitCode,
              0);
    TRunResult check = CheckStoppedAfterRetr2(setUp, 2);
    EXPECT_EQ(check.ExitCode, 1) << check.Out << check.Err;
    // The kill was under way, waiting for the reply sent ahead, when the stop came.
    EXPECT_LT(check.Out.find("Work\t正杀除第 3 封邮件..."), check.Out.find("用户取消检查")) << check.Out;
    EXPECT_EQ(check.Out.find("正读取第 2 封邮件信息"), std::string::npos) << check.Out;
}

// A message too large to hold, its size listed or not: judged by its header and first
// lines, killed by a rule on its sender, and the reason shown, instead of failing at every
// check.
TEST(CheckHostileServer, AMessageTooLargeToHoldIsJudgedByItsHeader)
{
    TTempHome files;
    const std::string huge = files("huge.eml");
    {
        std::string text = "From: huge@example.com\r\nSubject: huge\r\n\r\n";
        const std::string line = std::string(78, 'y') + "\r\n";
        while (text.size() < 65u * 1024 * 1024)
            text += line;
        WriteFileBytes(huge, text);
    }
    for (const std::string rule : {"", R"({"command": "LIST 2", "action": "err"})"}) {
        SCOPED_TRACE(rule);
        THostileSetUp setUp(rule, 30, huge);
        ASSERT_TRUE(setUp.Ready) << setUp.Server->Output();
        ASSERT_EQ(setUp.Cli({"filters", "add", "--type", "4", "--field", "From", "--condition", "1", "--value",
                             "huge@example.com", "--action", "3"}).ExitCode,
                  0);
        TRunResult check = BoundedCheck(setUp, 300);
        EXPECT_NE(check.Out.find("Work\t第 2 封邮件超过 64 MB，只读取了邮件头和前 "), std::string::npos) << check.Out;
        EXPECT_NE(check.Out.find("共杀除了 1 封邮件"), std::string::npos) << check.Out;
        const std::vector<std::string> stored = setUp.StoredUidls();
        EXPECT_EQ(std::count(stored.begin(), stored.end(), "uid-1"), 1) << check.Out;
        EXPECT_EQ(std::count(stored.begin(), stored.end(), "uid-3"), 1) << check.Out;
    }
}
