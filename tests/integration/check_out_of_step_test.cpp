// A server that sends stray lines after one reply, so that every later reply would be taken
// for the next command's: the check must notice at once, end the session without QUIT (no
// deletion of it takes effect) and go on in a new one. Twelve messages, every third one
// carrying a header that a kill rule names; DELE takes effect at QUIT.
#include "test_server.h"

#include "support/cli_output.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kMessages = 12;

bool Killed(int n)
{
    return n % 3 == 0;
}

class TStraySetUp {
public:
    // straysAfter: the read whose reply the stray lines follow.
    TStraySetUp(const std::string& straysAfter, const std::vector<std::string>& strays, bool pipelining)
    {
        std::string messages;
        for (int n = 1; n <= kMessages; ++n) {
            const std::string path = Home("m" + std::to_string(n) + ".eml");
            WriteFileBytes(path, "From: sender" + std::to_string(n) + "@example.com\r\nTo: bob@example.com\r\n" +
                                     "Subject: message " + std::to_string(n) + "\r\nMessage-ID: <m" +
                                     std::to_string(n) + "@example.com>\r\n" +
                                     (Killed(n) ? "X-Junk-Level: kill-me\r\n" : "") + "\r\nThe text of message " +
                                     std::to_string(n) + ".\r\n");
            messages += std::string(n == 1 ? "" : ", ") + "\"" + path + "\"";
        }
        std::string lines;
        for (const std::string& stray : strays)
            lines += std::string(lines.empty() ? "" : ", ") + "\"" + stray + "\"";
        WriteFileBytes(Home("pop3.json"), "{\"user\": \"bob\", \"password\": \"secret\", \"messages\": [" + messages +
                                              "], \"list_listing\": true, \"pipelining\": " +
                                              (pipelining ? "true" : "false") + ", \"rules\": [{\"command\": \"" +
                                              straysAfter + "\", \"times\": 1, \"stray\": [" + lines + "]}]}");
        Port = FreePort();
        Server = std::make_unique<TTestServer>("pop3-scripted.sh",
                                               std::vector<std::string>{std::to_string(Port), Home("pop3.json")});
        Ready = Server->Started() && Cli({"init"}).ExitCode == 0 &&
                Cli({"account", "add", "--name", "Work", "--host", "127.0.0.1", "--port", std::to_string(Port),
                     "--user", "bob", "--password-stdin", "--timeout", "20", "--read-mode", "3"},
                    "secret\n").ExitCode == 0 &&
                Cli({"filters", "add", "--type", "4", "--field", "X-Junk-Level", "--condition", "1", "--value",
                     "kill-me", "--action", "3"}).ExitCode == 0;
    }

    TRunResult Cli(const std::vector<std::string>& args, const std::string& input = "") const
    {
        return RunCli(Home.Folder(), args, input);
    }

    TTempHome Home;
    std::unique_ptr<TTestServer> Server;
    int Port = 0;
    bool Ready = false;
};

class CheckOutOfStep : public ::testing::TestWithParam<bool> {};

} // namespace

INSTANTIATE_TEST_SUITE_P(Pipelining, CheckOutOfStep, ::testing::Bool());

TEST_P(CheckOutOfStep, StrayRepliesCostNoMessage)
{
    const struct {
        const char* Name;
        std::vector<std::string> Lines;
    } strays[] = {
        {"a block ending in a dot", {"X-Junk: after the end", "more junk", "."}},
        {"-ERR", {"-ERR stray"}},
        {"a garbage line", {"garbage"}},
        {"a lone dot", {"."}},
        {"an extra +OK", {"+OK"}},
    };
    // The highest number is read first.
    for (const char* read : {"RETR 12", "RETR 7", "RETR 1"})
        for (const auto& stray : strays) {
            SCOPED_TRACE(std::string(stray.Name) + " after " + read);
            TStraySetUp setUp(read, stray.Lines, GetParam());
            ASSERT_TRUE(setUp.Ready) << setUp.Server->Output();
            const TRunResult first = setUp.Cli({"check"});
            // Said once, in the account's status.
            std::size_t said = 0;
            for (std::size_t at = first.Out.find("回复与所发的命令不符"); at != std::string::npos;
                 at = first.Out.find("回复与所发的命令不符", at + 1))
                ++said;
            EXPECT_EQ(said, 1u) << first.Out;
            const TRunResult second = setUp.Cli({"check"});
            EXPECT_EQ(second.ExitCode, 0) << second.Out;

            // On the server: every message no rule names, and nothing else.
            std::vector<std::string> expected;
            for (int n = 1; n <= kMessages; ++n)
                if (!Killed(n))
                    expected.push_back("uid-" + std::to_string(n));
            EXPECT_EQ(Pop3ServerUidls(setUp.Port, "bob", "secret"), expected) << first.Out << second.Out;

            // Each record its own message's, each message no rule names in the inbox once.
            std::map<std::string, int> inbox;
            for (const auto& row : OutputRows(setUp.Cli({"messages", "list"}).Out)) {
                ASSERT_GE(row.size(), 8u);
                EXPECT_EQ("uid-" + row[7].substr(row[7].find(' ') + 1), row[5]) << row[7];
                if (row[2] == "0")
                    ++inbox[row[5]];
            }
            std::map<std::string, int> once;
            for (const std::string& uidl : expected)
                once[uidl] = 1;
            EXPECT_EQ(inbox, once) << first.Out << second.Out;
        }
}
