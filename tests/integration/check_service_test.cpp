// The shipped user service (quorvix-check.service): its command line, started as the
// service manager starts it (the default home, no --home), stopped with SIGTERM in the
// middle of a check.
#include "test_server.h"

#include "support/cli_output.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>

namespace {

const char* const kMessages[] = {"0001.eml", "0002.eml", "0027.eml", "0001.eml", "0002.eml", "0027.eml"};

// The words of the unit's ExecStart line, its program replaced by the one just built.
std::vector<std::string> ServiceCommandLine()
{
    std::ifstream unit(QUORVIX_SERVICE_UNIT);
    std::string line;
    while (std::getline(unit, line)) {
        if (line.rfind("ExecStart=", 0) != 0)
            continue;
        std::istringstream words(line.substr(10));
        std::vector<std::string> command;
        for (std::string word; words >> word;)
            command.push_back(word);
        const std::string program = "/quorvix-cli";
        if (command.empty() || command[0].size() < program.size()
            || command[0].compare(command[0].size() - program.size(), program.size(), program) != 0)
            return {};
        command[0] = QUORVIX_CLI;
        return command;
    }
    return {};
}

TEST(CheckService, SigtermInTheMiddleOfACheckEndsCleanlyAndLosesNothing)
{
    const std::vector<std::string> command = ServiceCommandLine();
    ASSERT_FALSE(command.empty()) << "no ExecStart running quorvix-cli in " << QUORVIX_SERVICE_UNIT;

    TTempHome temp;
    const std::string dataHome = temp("xdg");
    const std::string home = dataHome + "/quorvix/"; // the default home under XDG_DATA_HOME
    ASSERT_EQ(RunCli(home, {"init"}).ExitCode, 0);
    ASSERT_EQ(RunCli(home, {"settings", "set", "IntervalMinutes", "1"}).ExitCode, 0);

    // Each message takes the server a second, so the signal lands between two of them.
    std::string messages;
    for (const char* m : kMessages)
        messages += std::string(messages.empty() ? "" : ", ") + "\"" + Pop3TestMessage(m) + "\"";
    WriteFileBytes(temp("pop3.json"),
                   "{\"user\": \"bob\", \"password\": \"secret\", \"messages\": [" + messages + "], \"rules\": ["
                   "{\"command\": \"TOP\", \"action\": \"slow\", \"seconds\": 1}, "
                   "{\"command\": \"RETR\", \"action\": \"slow\", \"seconds\": 1}]}");
    const int port = FreePort();
    TTestServer server("pop3-scripted.sh", {std::to_string(port), temp("pop3.json")});
    ASSERT_TRUE(server.Started()) << server.Output();
    TRunResult added = RunCli(home, {"account", "add", "--name", "Home", "--host", "127.0.0.1", "--port",
                                     std::to_string(port), "--user", "bob", "--password-stdin"},
                              "secret\n");
    ASSERT_EQ(added.ExitCode, 0) << added.Err;

    // The first minute tick starts the check; SIGTERM once the server has been asked for
    // the second message (at most 150 s).
    const std::string script =
        "log=$1; out=$2; data=$3; shift 3; "
        "env -u QUORVIX_HOME XDG_DATA_HOME=\"$data\" \"$@\" > \"$out\" 2>&1 & pid=$!; n=0; "
        "until [ \"$(grep -c -E '^(TOP|RETR) ' \"$log\" 2>/dev/null)\" -ge 2 ] || ! kill -0 $pid || [ $n -ge 1500 ]; "
        "do sleep 0.1; n=$((n+1)); done; "
        "kill -TERM $pid; wait $pid; echo \"exit=$?\"; cat \"$out\"";
    std::vector<std::string> args = {"-c", script, "sh", temp("commands.log"), temp("service.out"),
                                     dataHome};
    args.insert(args.end(), command.begin(), command.end());
    TRunResult stopped = RunProgram("/bin/sh", args);
    EXPECT_TRUE(HasOutputLine(stopped.Out, "exit=0")) << stopped.Out;
    EXPECT_EQ(OutputRows(stopped.Out).back().at(0), "=") << stopped.Out;

    const auto before = OutputRows(RunCli(home, {"messages", "list"}).Out);
    EXPECT_LT(before.size(), std::size(kMessages)) << "the check was not stopped in the middle";

    // The next check reads what the stopped one left, and nothing twice.
    TRunResult next = RunCli(home, {"check"});
    EXPECT_EQ(next.ExitCode, 0) << next.Out << next.Err;
    std::vector<std::string> stored;
    for (const auto& row : OutputRows(RunCli(home, {"messages", "list"}).Out))
        stored.push_back(row.at(5));
    for (const auto& row : before)
        EXPECT_NE(std::find(stored.begin(), stored.end(), row.at(5)), stored.end()) << row.at(5);
    std::vector<std::string> listed = Pop3ServerUidls(port, "bob", "secret");
    std::sort(stored.begin(), stored.end());
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(stored, listed);
}

} // namespace
