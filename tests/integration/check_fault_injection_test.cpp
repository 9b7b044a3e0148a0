// Fault injection into a check: for every command of a session that stores two new
// messages and kills one, the scripted server drops the connection when that command
// arrives; a clean check follows. Afterwards every message is stored exactly once, only
// the message a rule named was killed, the other one stays on the server, and the inbox
// and UIDL files open as they are.
#include "app/file_stream.h"
#include "app/global_names.h"
#include "storage/inbox_file.h"
#include "storage/uidl_file.h"
#include "test_server.h"

#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <sstream>

namespace {

const char kKilledSender[] = "jbshvnthwigaf"; // the sender of 0027.eml
const char* const kMessages[] = {"0001.eml", "0027.eml"};
const char kKilledUidl[] = "uid-2";

// A home with the account and the kill rule, and a scripted server that drops the
// connection at the dropAt-th command it receives (0: never), taking pipelined commands
// or not.
class TCheckSetUp {
public:
    TCheckSetUp(int dropAt, bool pipelining)
    {
        std::string messages;
        for (const char* m : kMessages)
            messages += std::string(messages.empty() ? "" : ", ") + "\"" + Pop3TestMessage(m) + "\"";
        WriteFileBytes(Home("pop3.json"), "{\"user\": \"bob\", \"password\": \"secret\", \"messages\": [" + messages +
                                              "], \"list_listing\": true, \"pipelining\": " +
                                              (pipelining ? "true" : "false") + ", \"drop_at\": " +
                                              std::to_string(dropAt) + "}");
        Port = FreePort();
        Server = std::make_unique<TTestServer>("pop3-scripted.sh",
                                               std::vector<std::string>{std::to_string(Port), Home("pop3.json")});
        Ready = Server->Started() && Cli({"init"}).ExitCode == 0 &&
                Cli({"account", "add", "--name", "Work", "--host", "127.0.0.1", "--port", std::to_string(Port),
                     "--user", "bob", "--password-stdin", "--timeout", "20", "--read-mode", "3"},
                    "secret\n").ExitCode == 0 &&
                Cli({"filters", "add", "--type", "4", "--field", "From", "--condition", "1", "--value",
                     kKilledSender, "--action", "3"}).ExitCode == 0;
    }

    TRunResult Cli(const std::vector<std::string>& args, const std::string& input = "") const
    {
        return RunCli(Home.Folder(), args, input);
    }

    std::vector<std::string> Commands() const
    {
        std::vector<std::string> lines;
        std::istringstream log(ReadFileBytes(Home("commands.log")));
        for (std::string line; std::getline(log, line);)
            lines.push_back(line);
        return lines;
    }

    TTempHome Home;
    std::unique_ptr<TTestServer> Server;
    int Port = 0;
    bool Ready = false;
};

// The header of a record file validates as it is: a closed file of this version.
template <typename THeader>
void ExpectOpensWithoutRebuild(const std::string& path)
{
    THeader header;
    TFileStream stream;
    ASSERT_TRUE(stream.Open(path, TFileStream::TMode::Read)) << path;
    header.Read(stream);
    THeaderCheckResult result{};
    EXPECT_TRUE(stream.Good() && header.Validate(result) && !result.OlderVersion)
        << path << ": not closed cleanly " << result.NotClosedCleanly << ", older " << result.OlderVersion;
}

// The commands of a clean check, as the server logged them.
std::vector<std::string> CleanSession(bool pipelining)
{
    TCheckSetUp clean(0, pipelining);
    EXPECT_TRUE(clean.Ready) << clean.Server->Output();
    TRunResult run = clean.Cli({"check"});
    EXPECT_EQ(run.ExitCode, 0) << run.Out << run.Err;
    return clean.Commands();
}

// With pipelining the next message's read is sent before the kill of the one before.
class CheckFaultInjection : public ::testing::TestWithParam<bool> {};

} // namespace

INSTANTIATE_TEST_SUITE_P(Pipelining, CheckFaultInjection, ::testing::Bool());

TEST_P(CheckFaultInjection, EveryDroppedStepThenACleanCheckStoresEachMessageOnce)
{
    std::vector<std::string> session = CleanSession(GetParam());
    ASSERT_GE(session.size(), 8u); // USER, PASS, STAT, UIDL, two reads, DELE, QUIT at least
    auto at = [&](const char* command) { return std::find(session.begin(), session.end(), command); };
    ASSERT_NE(at("DELE 2"), session.end());
    EXPECT_EQ(at("RETR 1") < at("DELE 2"), GetParam()); // the read sent ahead

    for (std::size_t step = 1; step <= session.size(); ++step) {
        SCOPED_TRACE("connection dropped at " + session[step - 1] + " (command " + std::to_string(step) + ")");
        TCheckSetUp setUp(static_cast<int>(step), GetParam());
        ASSERT_TRUE(setUp.Ready) << setUp.Server->Output();
        setUp.Cli({"check"});
        TRunResult clean = setUp.Cli({"check"});
        EXPECT_EQ(clean.ExitCode, 0) << clean.Out << clean.Err;

        ExpectOpensWithoutRebuild<TInboxFileHeader>(InboxFilePath(1));
        ExpectOpensWithoutRebuild<TUidlFileHeader>(UidlFilePath(1));

        std::map<std::string, int> stored;
        {
            TInboxFile inbox(1);
            TMessageRecord record;
            for (inbox.FirstIncludingDeleted(); !inbox.AtEnd(); inbox.GoToNext()) {
                inbox.ReadNext(record);
                ASSERT_TRUE(inbox.Stream.Good() && record.IsValid());
                if (record.Status == TManyRecordsDataFileRecord::kDeleted)
                    continue;
                ++stored[record.Uidl()];
                EXPECT_EQ(record.Status == kKilledFolder, record.Uidl() == kKilledUidl) << record.Uidl();
            }
        }
        EXPECT_EQ(stored, (std::map<std::string, int>{{"uid-1", 1}, {kKilledUidl, 1}}));

        std::map<std::string, int> known;
        {
            TUidlFile uidls(1);
            TUidlRecord record;
            for (uidls.First(); !uidls.AtEnd(); uidls.GoToNext()) {
                uidls.ReadNext(record);
                ASSERT_TRUE(uidls.Stream.Good() && record.IsValid());
                ++known[record.Uidl];
            }
        }
        for (const auto& [uidl, count] : known) {
            EXPECT_EQ(count, 1) << uidl;
            EXPECT_EQ(stored.count(uidl), 1u) << uidl;
        }
        // The good message is never deleted on the server.
        std::vector<std::string> onServer = Pop3ServerUidls(setUp.Port, "bob", "secret");
        EXPECT_NE(std::find(onServer.begin(), onServer.end(), "uid-1"), onServer.end());
    }
}

// A DELE that the server acknowledged takes effect only at QUIT; when the session ends
// before that, the server keeps the message, and the check deletes it again in a second
// session.
TEST_P(CheckFaultInjection, KillOfADroppedSessionIsDoneAgain)
{
    std::vector<std::string> session = CleanSession(GetParam());
    auto dele = std::find(session.begin(), session.end(), "DELE 2");
    ASSERT_NE(dele, session.end());

    for (auto step = static_cast<std::size_t>(dele - session.begin()) + 2; step <= session.size(); ++step) {
        SCOPED_TRACE("connection dropped at " + session[step - 1] + " (command " + std::to_string(step) + ")");
        TCheckSetUp setUp(static_cast<int>(step), GetParam());
        ASSERT_TRUE(setUp.Ready) << setUp.Server->Output();
        setUp.Cli({"check"});
        setUp.Cli({"check"});
        EXPECT_EQ(Pop3ServerUidls(setUp.Port, "bob", "secret"), std::vector<std::string>{"uid-1"});
    }
}
