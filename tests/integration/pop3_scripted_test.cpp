// The POP3 client and its transport against the scripted server of tests/servers/,
// for what a real server will not do on demand.
#include "checking/abort_signal.h"
#include "checking/pop3_client.h"
#include "platform/codec.h"
#include "test_server.h"

#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <memory>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

const char* const kMessages[] = {"0001.eml", "0002.eml", "0027.eml"};

class Pop3Scripted : public ::testing::Test {
protected:
    // extra: more members of the config object, e.g. "\"uidl_listing\": false".
    void StartServer(const std::string& extra)
    {
        Server = nullptr;
        std::remove(Home("commands.log").c_str());
        std::string messages;
        for (const char* m : kMessages)
            messages += std::string(messages.empty() ? "" : ", ") + "\"" + Pop3TestMessage(m) + "\"";
        WriteFileBytes(Home("pop3.json"), "{\"user\": \"bob\", \"password\": \"secret\", \"messages\": [" + messages +
                                              "]" + (extra.empty() ? "" : ", " + extra) + "}");
        Port = FreePort();
        Server = std::make_unique<TTestServer>("pop3-scripted.sh",
                                               std::vector<std::string>{std::to_string(Port), Home("pop3.json")});
        ASSERT_TRUE(Server->Started()) << Server->Output();
    }

    std::unique_ptr<TPop3Client> LoggedIn(int readTimeout = 20000)
    {
        auto pop3 = std::make_unique<TPop3Client>(Abort);
        pop3->Connection().SetConnectTimeout(20000);
        pop3->Connection().SetReadTimeout(readTimeout);
        EXPECT_TRUE(pop3->Connect("127.0.0.1", Port, false)) << pop3->ErrorText();
        EXPECT_TRUE(pop3->Login("bob", "secret", false)) << pop3->ErrorText();
        return pop3;
    }

    std::string Commands() const { return ReadFileBytes(Home("commands.log")); }

    // Aborts from another thread once the server has seen the command.
    std::thread AbortAfter(const std::string& command)
    {
        return std::thread([this, command] {
            while (Commands().find(command + "\n") == std::string::npos)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            Abort.Abort();
        });
    }

    TTempHome Home;
    TAbortSignal Abort;
    std::unique_ptr<TTestServer> Server;
    int Port = 0;
};

} // namespace

TEST_F(Pop3Scripted, WithoutUidlListingTheSingleFormStillWorks)
{
    StartServer("\"uidl_listing\": false");
    auto pop3 = LoggedIn();
    std::vector<TUidlListEntry> listing = {{1, "stale"}};
    EXPECT_FALSE(pop3->UidlListing(listing));
    EXPECT_EQ(pop3->Error(), TMailError::Reply);
    EXPECT_TRUE(listing.empty());
    std::string uidl;
    ASSERT_TRUE(pop3->Uidl(3, uidl)) << pop3->ErrorText();
    EXPECT_EQ(uidl, "uid-3");
    EXPECT_FALSE(pop3->Uidl(9, uidl));
    EXPECT_EQ(uidl, "");
    EXPECT_TRUE(pop3->Connected());
}

TEST_F(Pop3Scripted, SizeListingMatchesTheSingleForm)
{
    StartServer("\"list_listing\": true");
    auto pop3 = LoggedIn();
    ASSERT_TRUE(pop3->Delete(2)) << pop3->ErrorText();
    std::vector<std::pair<int, std::int64_t>> sizes;
    ASSERT_TRUE(pop3->SizeListing(sizes)) << pop3->ErrorText();
    ASSERT_EQ(sizes.size(), 2u); // the deleted message is not listed
    for (const auto& [number, size] : sizes) {
        std::int64_t single = -1;
        ASSERT_TRUE(pop3->List(number, single)) << pop3->ErrorText();
        EXPECT_EQ(size, single) << number;
    }
    EXPECT_EQ(sizes.front().first, 1);
    EXPECT_EQ(sizes.back().first, 3);
}

// Reads sent ahead: each reply is what the same call would read, held over a command
// that comes first, dropped when a later read sent ahead comes, refused replies included.
TEST_F(Pop3Scripted, ReadsSentAheadGiveTheirOwnReplies)
{
    StartServer(R"("pipelining": true, "rules": [{"command": "TOP 3 0", "action": "err"}])");
    auto pop3 = LoggedIn();
    ASSERT_TRUE(pop3->AskCapabilities()) << pop3->ErrorText();
    ASSERT_EQ(pop3->AheadRoom(), TPop3Client::kMaxAhead);
    std::string expected, text, header;
    ASSERT_TRUE(pop3->Retrieve(2, 1 << 20, expected)) << pop3->ErrorText();

    // Queued, sent together, read at their turn; one more waits for room.
    ASSERT_TRUE(pop3->RetrieveAhead(2, 1 << 20, 0));
    ASSERT_TRUE(pop3->TopAhead(1, 0, 1 << 20, 0));
    ASSERT_TRUE(pop3->TopAhead(2, 0, 1 << 20, 0));
    EXPECT_FALSE(pop3->TopAhead(3, 0, 1 << 20, 0));
    ASSERT_TRUE(pop3->SendAhead());
    for (int i = 0; i < 500 && Commands().find("TOP 2 0\n") == std::string::npos; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Each with the LIST whose reply shows that the message's came in step.
    EXPECT_NE(Commands().find("RETR 2\nLIST 2\nTOP 1 0\nLIST 1\nTOP 2 0\nLIST 2\n"), std::string::npos)
        << Commands();
    ASSERT_TRUE(pop3->Retrieve(2, 1 << 20, text)) << pop3->ErrorText();
    EXPECT_EQ(text, expected);
    ASSERT_TRUE(pop3->Top(1, 0, 1 << 20, header)) << pop3->ErrorText();
    EXPECT_EQ(header.substr(0, 5), "From ");
    ASSERT_TRUE(pop3->Top(2, 0, 1 << 20, header)) << pop3->ErrorText();
    EXPECT_EQ(expected.rfind(header.substr(0, header.size() - 2), 0), 0u);

    // Held while another command goes first.
    ASSERT_TRUE(pop3->RetrieveAhead(2, 1 << 20, 0));
    ASSERT_TRUE(pop3->Delete(1)) << pop3->ErrorText();
    ASSERT_TRUE(pop3->Retrieve(2, 1 << 20, text)) << pop3->ErrorText();
    EXPECT_EQ(text, expected);

    // A refusal, held as well, keeps the session.
    ASSERT_TRUE(pop3->TopAhead(3, 0, 1 << 20, 0));
    std::int64_t size = 0;
    ASSERT_TRUE(pop3->List(2, size)) << pop3->ErrorText();
    EXPECT_FALSE(pop3->Top(3, 0, 1 << 20, text));
    EXPECT_EQ(pop3->Error(), TMailError::Reply);

    // Not read after all: a later read sent ahead drops it, a read not sent holds it.
    ASSERT_TRUE(pop3->TopAhead(2, 0, 1 << 20, 0));
    ASSERT_TRUE(pop3->RetrieveAhead(2, 1 << 20, 0));
    ASSERT_TRUE(pop3->Retrieve(2, 1 << 20, text)) << pop3->ErrorText();
    EXPECT_EQ(text, expected);
    ASSERT_TRUE(pop3->TopAhead(2, 0, 1 << 20, 0));
    ASSERT_TRUE(pop3->Retrieve(2, 1 << 20, text)) << pop3->ErrorText();
    EXPECT_EQ(text, expected);
    ASSERT_TRUE(pop3->Top(2, 0, 1 << 20, text)) << pop3->ErrorText();
    EXPECT_EQ(text, header);

    // QUIT after a read still due.
    ASSERT_TRUE(pop3->RetrieveAhead(2, 1 << 20, 0));
    EXPECT_TRUE(pop3->Quit());
    EXPECT_EQ(Commands().substr(Commands().rfind("RETR 2\n")), "RETR 2\nLIST 2\nQUIT\n");
}

TEST_F(Pop3Scripted, NothingIsSentAheadWithoutPipelining)
{
    StartServer("");
    auto pop3 = LoggedIn();
    EXPECT_FALSE(pop3->AskCapabilities());
    EXPECT_TRUE(pop3->Connected());
    EXPECT_EQ(pop3->AheadRoom(), 0u);
    EXPECT_FALSE(pop3->TopAhead(1, 0, 1 << 20, 0));
    EXPECT_TRUE(pop3->SendAhead());
    EXPECT_EQ(Commands().find("TOP"), std::string::npos);
}

// A listing whose connection drops part way: nothing of it is kept.
TEST_F(Pop3Scripted, AListingCutShortLeavesNoEntries)
{
    for (const char* verb : {"UIDL", "LIST"}) {
        StartServer(std::string(R"("list_listing": true, "rules": [{"command": ")") + verb +
                    R"(", "action": "drop", "bytes": 22}])");
        auto pop3 = LoggedIn();
        std::vector<TUidlListEntry> uidls = {{1, "stale"}};
        std::vector<std::pair<int, std::int64_t>> sizes = {{1, 1}};
        EXPECT_FALSE(verb == std::string("UIDL") ? pop3->UidlListing(uidls) : pop3->SizeListing(sizes)) << verb;
        EXPECT_FALSE(pop3->Connected()) << verb;
        EXPECT_TRUE(verb == std::string("UIDL") ? uidls.empty() : sizes.empty()) << verb;
    }
}

TEST_F(Pop3Scripted, RefusedCommandsKeepTheSession)
{
    StartServer(R"("rules": [{"command": "RETR 2", "action": "err"}, {"command": "LIST 1", "action": "err"},
                             {"command": "DELE 3", "action": "err", "times": 1}])");
    auto pop3 = LoggedIn();
    std::string text;
    EXPECT_FALSE(pop3->Retrieve(2, 1 << 20, text));
    EXPECT_EQ(pop3->Error(), TMailError::Reply);
    EXPECT_EQ(CodePageToUtf8(pop3->ErrorText()), "服务器回复：-ERR scripted failure");
    std::int64_t size = 0;
    EXPECT_FALSE(pop3->List(1, size));
    EXPECT_EQ(size, -1);
    EXPECT_FALSE(pop3->Delete(3));
    EXPECT_TRUE(pop3->Delete(3)); // the second try goes through
    ASSERT_TRUE(pop3->Retrieve(1, 1 << 20, text)) << pop3->ErrorText();
    EXPECT_EQ(text.rfind("From DMMZqW5jTH91IA@iris.seed.net.tw", 0), 0u) << text.substr(0, 40);
    ASSERT_TRUE(pop3->List(2, size));
    EXPECT_GT(size, 0);
    pop3->Quit();
    EXPECT_NE(Commands().find("QUIT\n"), std::string::npos);
}

TEST_F(Pop3Scripted, TransportFailuresEndTheSession)
{
    struct Case {
        const char* Rule;
        TMailError Error;
        TMailError Or = TMailError::None; // whichever bound comes first
    };
    const Case cases[] = {
        // The connection drops in the middle of the message.
        {R"({"command": "RETR 2", "action": "drop", "bytes": 300})", TMailError::Closed},
        // The reply never comes.
        {R"({"command": "RETR 2", "action": "silent"})", TMailError::Timeout},
        // The message never ends: read no further than 16 MiB past the limit, nor longer
        // than its time.
        {R"({"command": "RETR 2", "action": "endless"})", TMailError::TooLarge, TMailError::TooSlow},
        // A line every half second: data keeps coming, but the reply is over its time.
        {R"({"command": "RETR 2", "action": "trickle", "interval": 0.5})", TMailError::TooSlow},
    };
    for (const auto& c : cases) {
        StartServer(std::string("\"rules\": [") + c.Rule + "]");
        auto pop3 = LoggedIn(1000);
        std::string text = "old";
        // Listed at 1,000 bytes: with the 1-s time-out, the reply has 1.25 s.
        EXPECT_FALSE(pop3->Retrieve(2, 1 << 24, text, 1000)) << c.Rule;
        const TMailError error = pop3->Error();
        EXPECT_TRUE(error == c.Error || error == c.Or) << c.Rule << ": " << pop3->ErrorText();
        EXPECT_TRUE(text.empty());
        EXPECT_FALSE(pop3->Connected());
        int count = 0;
        std::int64_t size = 0;
        // Every later command fails at once: for the reason the connection failed, or as
        // closed when the client itself gave up on a reply too large.
        EXPECT_FALSE(pop3->Stat(count, size));
        EXPECT_EQ(pop3->Error(), error == TMailError::TooLarge ? TMailError::Closed : error);
        EXPECT_EQ(count, -1);
        pop3->Quit(); // nothing left to quit
    }
}

// Bytes after a reply that nobody asked for: the session is out of step and ends there,
// without another command and without QUIT, so that the deletion does not take effect.
TEST_F(Pop3Scripted, BytesNobodyAskedForEndTheSessionWithoutQuit)
{
    StartServer(R"("rules": [{"command": "DELE 1", "stray": ["+OK"]}])");
    auto pop3 = LoggedIn();
    EXPECT_FALSE(pop3->Delete(1));
    EXPECT_EQ(pop3->Error(), TMailError::OutOfStep) << pop3->ErrorText();
    EXPECT_FALSE(pop3->Connected());
    int count = 0;
    std::int64_t size = 0;
    EXPECT_FALSE(pop3->Stat(count, size));
    EXPECT_EQ(pop3->Error(), TMailError::OutOfStep);
    EXPECT_FALSE(pop3->Quit());
    EXPECT_EQ(Commands().substr(Commands().rfind("PASS")), "PASS secret\nDELE 1\n");
    EXPECT_EQ(Pop3ServerUidls(Port, "bob", "secret"), (std::vector<std::string>{"uid-1", "uid-2", "uid-3"}));
}

// A message listed huge whose reply trickles: given up once it has come slower than the
// slowest rate over the rate window, not after the hours its listed size would allow.
TEST_F(Pop3Scripted, AReplyTricklingBelowTheSlowestRateIsGivenUp)
{
    StartServer(R"("sizes": {"2": 60000000}, "rules": [{"command": "RETR 2", "action": "trickle", "interval": 0.1}])");
    auto pop3 = LoggedIn(1000);
    pop3->Connection().SetRateWindow(2000);
    std::int64_t size = 0;
    ASSERT_TRUE(pop3->List(2, size)) << pop3->ErrorText();
    ASSERT_EQ(size, 60000000);
    // Only against a hang: a read still going after a minute is cut short (Aborted).
    std::thread watchdog([this] {
        for (int i = 0; i < 600 && !Abort.Aborted(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        Abort.Abort();
    });
    std::string text;
    EXPECT_FALSE(pop3->Retrieve(2, 1 << 26, text, size));
    const TMailError error = pop3->Error();
    Abort.Abort();
    watchdog.join();
    EXPECT_EQ(error, TMailError::TooSlow) << pop3->ErrorText();
    EXPECT_EQ(CodePageToUtf8(pop3->ErrorText()), "127.0.0.1:" + std::to_string(Port) + " 的回复来得太慢（平均每秒不到 4 KB）。");
    EXPECT_FALSE(pop3->Connected());
}

TEST_F(Pop3Scripted, ALineOverTheLimitIsSkippedAndTheSessionGoesOn)
{
    StartServer(R"("rules": [{"command": "RETR 2", "action": "huge", "bytes": 2097152, "multi": true},
                             {"command": "LIST 1", "action": "huge", "bytes": 1100000}])");
    auto pop3 = LoggedIn(1000);
    std::int64_t size = 0;
    EXPECT_FALSE(pop3->List(1, size));
    EXPECT_EQ(pop3->Error(), TMailError::LineTooLong);
    std::string text = "old";
    EXPECT_FALSE(pop3->Retrieve(2, 1 << 24, text));
    EXPECT_EQ(pop3->Error(), TMailError::LineTooLong);
    EXPECT_TRUE(text.empty());
    EXPECT_TRUE(pop3->Connected());
    ASSERT_TRUE(pop3->Retrieve(1, 1 << 24, text)) << pop3->ErrorText();
    EXPECT_EQ(text.rfind("From DMMZqW5jTH91IA@iris.seed.net.tw", 0), 0u);
    EXPECT_TRUE(pop3->Quit());
}

TEST_F(Pop3Scripted, LongLinesAndLargeMessages)
{
    // Just under 1 MiB is a line like any other (here an unreadable LIST reply).
    StartServer(R"("rules": [{"command": "LIST 1", "action": "huge", "bytes": 1048000}])");
    auto pop3 = LoggedIn();
    std::int64_t size = 0;
    EXPECT_FALSE(pop3->List(1, size));
    EXPECT_EQ(pop3->Error(), TMailError::Reply);
    EXPECT_TRUE(pop3->Connected());

    // A message over the caller's limit fails, and the session stays in step.
    std::string text;
    ASSERT_TRUE(pop3->List(3, size));
    EXPECT_FALSE(pop3->Retrieve(3, static_cast<std::size_t>(size) - 1, text));
    EXPECT_EQ(pop3->Error(), TMailError::TooLarge);
    EXPECT_TRUE(text.empty());
    EXPECT_FALSE(pop3->Top(3, 1000000, 100, text));
    EXPECT_EQ(pop3->Error(), TMailError::TooLarge);
    ASSERT_TRUE(pop3->Retrieve(3, static_cast<std::size_t>(size), text)) << pop3->ErrorText();
    EXPECT_EQ(text.size(), static_cast<std::size_t>(size));
    int count = 0;
    EXPECT_TRUE(pop3->Stat(count, size));
    EXPECT_EQ(count, 3);
}

TEST_F(Pop3Scripted, ApopNeedsTheGreetingsTimestamp)
{
    StartServer("");
    TPop3Client apop(Abort);
    ASSERT_TRUE(apop.Connect("127.0.0.1", Port, false));
    EXPECT_TRUE(apop.Login("bob", "secret", true)) << apop.ErrorText();
    apop.Quit();

    StartServer(R"("greeting": "+OK ready, no timestamp here")");
    TPop3Client pop3(Abort);
    ASSERT_TRUE(pop3.Connect("127.0.0.1", Port, false));
    EXPECT_EQ(pop3.Greeting(), "+OK ready, no timestamp here");
    EXPECT_FALSE(pop3.Login("bob", "secret", true));
    EXPECT_EQ(CodePageToUtf8(pop3.ErrorText()), "服务器不支持 APOP 登录：问候语中没有时间戳。");
    pop3.Quit();
    EXPECT_EQ(Commands(), "QUIT\n"); // nothing was sent for the login
}

TEST_F(Pop3Scripted, CredentialsCannotAddCommands)
{
    StartServer("");
    const std::pair<const char*, const char*> cases[] = {
        {"bob\r\nDELE 1", "secret"},
        {"bob", "secret\r\nDELE 1"},
        {"bob", "secret\nDELE 1"},
    };
    for (const auto& [user, password] : cases) {
        TPop3Client pop3(Abort);
        ASSERT_TRUE(pop3.Connect("127.0.0.1", Port, false));
        EXPECT_FALSE(pop3.Login(user, password, false));
        EXPECT_EQ(pop3.ErrorText().find("DELE"), std::string::npos);
        pop3.Quit();
    }
    EXPECT_EQ(Commands().find("DELE"), std::string::npos);
    EXPECT_EQ(Commands().find("USER"), std::string::npos);
}

TEST_F(Pop3Scripted, AbortCutsAWaitingReadShortAndStaysFinal)
{
    StartServer(R"("rules": [{"command": "STAT", "action": "silent"}])");
    auto pop3 = LoggedIn(240000);
    std::thread aborter = AbortAfter("STAT");
    int count = 0;
    std::int64_t size = 0;
    EXPECT_FALSE(pop3->Stat(count, size));
    aborter.join();
    EXPECT_EQ(pop3->Error(), TMailError::Aborted) << pop3->ErrorText();
    EXPECT_FALSE(pop3->Connected());

    TPop3Client later(Abort);
    EXPECT_FALSE(later.Connect("127.0.0.1", Port, false));
    EXPECT_EQ(later.Error(), TMailError::Aborted);
}

TEST_F(Pop3Scripted, AbortCutsATlsHandshakeShort)
{
    // A listener that takes the connection (in its backlog) and never answers.
    int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), length), 0);
    ASSERT_EQ(listen(listener, 4), 0);
    ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);

    TMailConnection connection(Abort);
    connection.SetConnectTimeout(240000);
    // The abort may come before or during the call; either way the call must not wait.
    std::thread aborter([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        Abort.Abort();
    });
    EXPECT_FALSE(connection.Connect("127.0.0.1", ntohs(address.sin_port), true));
    aborter.join();
    EXPECT_EQ(connection.Error(), TMailError::Aborted) << connection.ErrorText();
    close(listener);
}
