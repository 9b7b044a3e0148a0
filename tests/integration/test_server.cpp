#include "test_server.h"

#include "checking/abort_signal.h"
#include "checking/pop3_client.h"
#include "support/temp_home.h"

#include <arpa/inet.h>
#include <filesystem>
#include <ctime>
#include <netinet/in.h>
#include <random>
#include <set>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A port below the kernel's ephemeral range (32768 and up), so that no client connection
// of this or a parallel test can take it between our check and the server's bind.
int AnyFreePort()
{
    // Seeded from the system's entropy: test processes that ctest starts side by side have
    // neighbouring ids and start times, and a seed made of those two alone (XORed) came out
    // the same for both, so both probed and took the same port.
    static std::mt19937 random(std::random_device{}());
    std::uniform_int_distribution<int> ports(20000, 32000);
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const int port = ports(random);
        int fd = socket(AF_INET, SOCK_STREAM, 0);
        if (fd < 0)
            break;
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        const bool free = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        close(fd);
        if (free)
            return port;
    }
    throw std::runtime_error("no free port");
}

} // namespace

int FreePort()
{
    // Never the same port twice in one run, though the kernel may offer it again.
    static std::set<int> given;
    for (;;) {
        int port = AnyFreePort();
        if (given.insert(port).second)
            return port;
    }
}

std::string ServerScript(const std::string& name)
{
    return std::string(QUORVIX_TEST_SERVERS) + "/" + name;
}

std::string Pop3TestMessage(const std::string& name)
{
    return std::string(QUORVIX_TEST_DATA) + "/pop3/" + name;
}

TTestServer::TTestServer(const std::string& script, const std::vector<std::string>& args,
                         const std::vector<TServerFile>& files)
    : Script(ServerScript(script))
{
    // Short, and reachable by Dovecot's unprivileged users when the tests run as root.
    std::string pattern = "/tmp/qx-XXXXXX";
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    chmod(pattern.c_str(), 0755);
    Dir = pattern + "/";
    for (const auto& f : files) {
        std::filesystem::create_directories(std::filesystem::path(Dir + f.Name).parent_path());
        WriteFileBytes(Dir + f.Name, f.Bytes);
    }
    std::vector<std::string> all = {"start", Dir};
    all.insert(all.end(), args.begin(), args.end());
    TRunResult r = RunProgram(Script, all);
    StartOutput = r.Out + r.Err;
    Running = r.ExitCode == 0;
}

TTestServer::~TTestServer()
{
    RunProgram(Script, {"stop", Dir});
    std::error_code ec;
    std::filesystem::remove_all(Dir, ec);
}

std::vector<std::string> Pop3ServerUidls(int port, const std::string& user, const std::string& password)
{
    TAbortSignal abort;
    TPop3Client pop3(abort);
    std::vector<TUidlListEntry> listing;
    std::vector<std::string> uidls;
    if (pop3.Connect("127.0.0.1", port, false) && pop3.Login(user, password, false) && pop3.UidlListing(listing))
        for (const auto& entry : listing)
            uidls.push_back(entry.Uidl);
    pop3.Quit();
    return uidls;
}
