// DownloadToFile against a real HTTP server, directly and through an HTTP proxy.
#include "updates/download_to_file.h"

#include "app/settings.h"
#include "update_test_server.h"

#include <QThread>

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

namespace {

// Each test gets the server UpdateServerTest starts, plus a 10240-byte blob published under
// update/blob.bin.
class DownloadToFileTest : public UpdateServerTest {
protected:
    void SetUp() override
    {
        UpdateServerTest::SetUp();
        // 256 * 40 = 10240 bytes, and since 7 and 256 share no factor, i * 7 % 256 takes every
        // byte value once per 256 steps. For example, i = 37 gives 259 % 256 = 3. Zero and high
        // bytes therefore appear, and a truncated or altered download shows as a mismatch.
        for (int i = 0; i < 256 * 40; ++i)
            Binary += static_cast<char>(i * 7 % 256);
        Server.Publish("update/blob.bin", Binary);
    }

    std::string Binary;
};

} // namespace

TEST_F(DownloadToFileTest, GetsTheBytesAndReportsProgressAndTheConnectionSteps)
{
    std::vector<TConnectionState> states;
    // The sentinels differ from each other and from the blob size, so the checks below fail if
    // Progress never fires.
    std::int64_t received = -1, total = -2;
    TDownloadCallbacks callbacks;
    callbacks.StateChanged = [&](TConnectionState s) { states.push_back(s); };
    callbacks.Progress = [&](std::int64_t r, std::int64_t t) { received = r, total = t; };

    ASSERT_TRUE(DownloadToFile(Server.Url() + "/update/blob.bin", Home("blob.bin"), callbacks));
    EXPECT_EQ(ReadFileBytes(Home("blob.bin")), Binary);
    EXPECT_EQ(received, static_cast<std::int64_t>(Binary.size()));
    EXPECT_EQ(total, static_cast<std::int64_t>(Binary.size()));
    // The whole sequence is compared, so a missing, repeated or reordered state fails.
    EXPECT_EQ(states, (std::vector<TConnectionState>{TConnectionState::Resolving, TConnectionState::Connecting,
                                                     TConnectionState::Connected, TConnectionState::Disconnecting,
                                                     TConnectionState::Disconnected}));
}

TEST_F(DownloadToFileTest, FailuresLeaveTheTargetFileBehind)
{
    const int closedPort = FreePort();
    struct Case {
        const char* Name;
        std::string Url;
    };
    // The cases are an HTTP error status, a port FreePort handed out that nothing listens on, a
    // URL with no scheme or host, and a file: URL.
    const Case cases[] = {
        {"HTTP 404", Server.Url() + "/update/missing.bin"},
        {"connection refused", "http://127.0.0.1:" + std::to_string(closedPort) + "/update/blob.bin"},
        {"no server configured", "update/blob.bin"},
        {"not HTTP", "file:///etc/hostname"},
    };
    for (const Case& c : cases) {
        // Each case starts from a non-empty target, so the checks show the failing download
        // truncated the file and kept it.
        WriteFileBytes(Home("target"), "old contents");
        EXPECT_FALSE(DownloadToFile(c.Url, Home("target"))) << c.Name;
        EXPECT_TRUE(std::filesystem::exists(Home("target"))) << c.Name;
        EXPECT_EQ(ReadFileBytes(Home("target")), "") << c.Name;
    }
}

TEST_F(DownloadToFileTest, ATargetThatCannotBeCreatedFailsBeforeAnyRequest)
{
    // The folder does not exist, so the target cannot be opened; the request counter proves no
    // request was sent.
    EXPECT_FALSE(DownloadToFile(Server.Url() + "/update/blob.bin", Home("no-such-folder/blob.bin")));
    EXPECT_EQ(Server.Requests("update/blob.bin"), 0);
}

TEST_F(DownloadToFileTest, WorksOnAWorkerThread)
{
    bool ok = false;
    // wait() joins the thread before ok and the file are read, which also keeps the captured
    // references alive for the lambda's whole run.
    QThread* worker = QThread::create([&] { ok = DownloadToFile(Server.Url() + "/update/blob.bin", Home("w.bin")); });
    worker->start();
    worker->wait();
    delete worker;
    EXPECT_TRUE(ok);
    EXPECT_EQ(ReadFileBytes(Home("w.bin")), Binary);
}

TEST_F(DownloadToFileTest, GoesThroughTheProxyOfTheSettingsWithBasicAuthentication)
{
    // There are three ports: a proxy without credentials, one that requires puser/p-pass, and one
    // with no proxy listening.
    const int openPort = FreePort(), authPort = FreePort(), closedPort = FreePort();
    TTestServer open("http-proxy-tinyproxy.sh", {std::to_string(openPort)});
    ASSERT_TRUE(open.Started()) << open.Output();
    TTestServer guarded("http-proxy-tinyproxy.sh", {std::to_string(authPort), "puser", "p-pass"});
    ASSERT_TRUE(guarded.Started()) << guarded.Output();

    struct Case {
        const char* Name;
        bool UseProxy;
        int Port;
        bool Authentication;
        const char* User;
        const char* Password;
        bool Works;
    };
    const Case cases[] = {
        {"proxy off: the settings' proxy is not used", false, closedPort, true, "puser", "p-pass", true},
        {"open proxy", true, openPort, false, "", "", true},
        {"proxy with the right password", true, authPort, true, "puser", "p-pass", true},
        {"proxy without authentication", true, authPort, false, "puser", "p-pass", false},
        {"proxy with a wrong password", true, authPort, true, "puser", "wrong", false},
        {"proxy not running", true, closedPort, false, "", "", false},
    };
    // No settings are handed to DownloadToFile, so the proxy it uses comes from what is written
    // here. The TSettings object goes out of scope before the download starts. The first case
    // points at the closed port with the proxy off, so it only works if the proxy is bypassed.
    for (const Case& c : cases) {
        {
            TSettings settings;
            settings.SetUseProxy(c.UseProxy);
            settings.SetProxyServer("127.0.0.1");
            settings.SetProxyPort(c.Port);
            settings.SetProxyAuthentication(c.Authentication);
            settings.SetProxyUsername(c.User);
            settings.SetProxyPassword(c.Password);
        }
        // Removing the previous output keeps a working case from passing the content check with a
        // file another case left.
        std::remove(Home("p.bin").c_str());
        EXPECT_EQ(DownloadToFile(Server.Url() + "/update/blob.bin", Home("p.bin")), c.Works) << c.Name;
        if (c.Works) {
            EXPECT_EQ(ReadFileBytes(Home("p.bin")), Binary) << c.Name;
        }
    }
    // The requests that worked through a proxy reached the server through it.
    EXPECT_NE(ReadFileBytes(open.Folder() + "tinyproxy.log").find("/update/blob.bin"), std::string::npos);
    // Only the presence of the path is checked, so one request that went through each proxy is
    // enough.
    EXPECT_NE(ReadFileBytes(guarded.Folder() + "tinyproxy.log").find("/update/blob.bin"), std::string::npos);
}
