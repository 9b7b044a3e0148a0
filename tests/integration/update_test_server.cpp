/*
 * Runs a static HTTP server on loopback for the update tests, along with the tools that fill it.
 * The constructor makes two fresh folders. Root is served, and Private holds two newly made
 * signing keys and work files. It then starts http-static.sh over Root on a port from FreePort,
 * trying up to three ports. Publish, Remove and the signing helpers write straight into Root, so a
 * file is served as soon as it is written, and Requests counts answered GETs in the server's
 * http.log. UpdateServerTest pairs a TTempHome with this server: SetUp demands a started server
 * and points the home's settings at its URL and key, and TearDown releases the loaded module
 * proxy.
 */
#include "update_test_server.h"

#include "app/settings.h"
#include "filtering/filters_dll_proxy.h"
#include "support/temp_home.h"

#include <QCoreApplication>

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

std::string MakeFolder()
{
    // mkdtemp replaces the X's with a unique name and creates the folder, so each call returns a
    // new folder; the trailing '/' lets callers append names directly.
    std::string pattern = "/tmp/qx-upd-XXXXXX";
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    return pattern + "/";
}

std::string Trimmed(std::string text)
{
    // Only trailing line ends are stripped, so "abc\r\n" becomes "abc"; it is used on the key
    // tool's output.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

} // namespace

void EnsureQtApplication()
{
    // Qt requires argc and argv to stay valid for as long as the application object lives, so they
    // are static.
    static int argc = 1;
    static char name[] = "integration";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv); // lives as long as the process
}

std::string ToolPath(const std::string& name)
{
    return fs::path(QUORVIX_CLI).parent_path().string() + "/" + name;
}

TUpdateTestServer::TUpdateTestServer() : Root(MakeFolder()), Private(MakeFolder())
{
    // Only the served folder is opened up to 0755; Private keeps mkdtemp's owner-only mode.
    chmod(Root.c_str(), 0755);
    fs::create_directories(Root + "update");
    TRunResult key = RunProgram(ToolPath("sign-update"), {"--new-key", Private + "server.key"});
    TRunResult other = RunProgram(ToolPath("sign-update"), {"--new-key", Private + "other.key"});
    // PublicKeyHex stays empty unless both keys were made, and Started() requires it to be filled,
    // so a failing key tool shows up as a failed SetUp.
    if (key.ExitCode == 0 && other.ExitCode == 0)
        PublicKeyHex = Trimmed(key.Out);
    // A test running beside this one may take the port first: then another one.
    for (int attempt = 0; attempt < 3 && !(Server && Server->Started()); ++attempt) {
        Port = FreePort();
        // Replacing the pointer destroys the previous server object, which runs its stop and
        // removes its folder before the next port is tried.
        Server = std::make_unique<TTestServer>("http-static.sh", std::vector<std::string>{std::to_string(Port), Root});
    }
}

TUpdateTestServer::~TUpdateTestServer()
{
    // The server is stopped before the served folder goes, because it is still serving from that
    // folder.
    Server.reset();
    std::error_code ec;
    fs::remove_all(Root, ec);
    fs::remove_all(Private, ec);
}

void TUpdateTestServer::Configure() const
{
    TSettings settings;
    settings.SetUpdateServerURL(Url());
    settings.SetUpdatePublicKey(PublicKeyHex);
}

void TUpdateTestServer::Publish(const std::string& path, const std::string& bytes) const
{
    WriteFileBytes(Root + path, bytes);
}

void TUpdateTestServer::Remove(const std::string& path) const
{
    // The result of std::remove is ignored, so removing a path that does not exist does nothing.
    std::remove((Root + path).c_str());
}

bool TUpdateTestServer::Sign(const std::string& path) const
{
    return RunProgram(ToolPath("sign-update"), {Private + "server.key", Root + path}).ExitCode == 0;
}

bool TUpdateTestServer::SignWithOtherKey(const std::string& path) const
{
    return RunProgram(ToolPath("sign-update"), {Private + "other.key", Root + path}).ExitCode == 0;
}

bool TUpdateTestServer::PublishFilterUpdate(std::uint32_t number, std::uint32_t filtersVersion,
                                            const std::string& rules) const
{
    char name[32];
    // %010u pads the number to ten digits, so 107 becomes "update/0000000107.dat", the name the
    // CLI downloads.
    std::snprintf(name, sizeof name, "update/%010u.dat", static_cast<unsigned>(number));
    // The rules go to Private, the unserved folder, because only the made update belongs in Root.
    WriteFileBytes(Private + "rules.txt", rules);
    TRunResult made = RunProgram(ToolPath("make-filter-update"),
                                 {"--number", std::to_string(number), "--filters-version", std::to_string(filtersVersion),
                                  Private + "rules.txt", Root + name});
    // Signing runs only after the tool succeeded, so false means either step failed.
    return made.ExitCode == 0 && Sign(name);
}

bool TUpdateTestServer::PublishModule(std::uint32_t version) const
{
    std::string error;
    if (!BuildTestModule(Root + "update/filtersdll.dat", version, error))
        return false;
    return Sign("update/filtersdll.dat");
}

int TUpdateTestServer::Requests(const std::string& path) const
{
    // The whole log is read on every call, so the count covers everything since start; callers
    // compare counts from before and after.
    std::string log = ReadFileBytes(Server->Folder() + "http.log");
    // The opening quote and the " HTTP" after the path make only the exact path match, not a
    // longer path that starts with it.
    std::string request = "\"GET /" + path + " HTTP";
    int count = 0;
    // Each search starts one past the last match, so consecutive requests are each counted once.
    for (std::size_t at = log.find(request); at != std::string::npos; at = log.find(request, at + 1))
        ++count;
    return count;
}

bool BuildTestModule(const std::string& path, std::uint32_t version, std::string& error)
{
    // The source is written next to the module and deleted after compiling, whether or not the
    // build succeeded.
    std::string source = path + ".cpp";
    char body[1024];
    // The version is cut into decimal groups: 1234567890 gives y 1234, m 56, d 78 and s 90.
    std::snprintf(body, sizeof body,
                  "#include \"filters_module/filters_module.h\"\n"
                  "std::int32_t FILTERS_CALL GetFiltersDllVersion(std::uint16_t* y, std::uint8_t* m, std::uint8_t* d,\n"
                  "                                               std::uint8_t* s)\n"
                  "{\n"
                  "    *y = %u; *m = %u; *d = %u; *s = %u;\n"
                  "    return 1;\n"
                  "}\n"
                  "std::int32_t FILTERS_CALL FilterMessage(std::int32_t, const TFilterMessageInfo*, char*, std::uint16_t*)\n"
                  "{\n"
                  "    return 255;\n"
                  "}\n",
                  version / 1000000, version / 10000 % 100, version / 100 % 100, version % 100);
    WriteFileBytes(source, body);
    TRunResult built = RunProgram("/usr/bin/c++", {"-std=c++20", "-shared", "-fPIC", "-fvisibility=hidden",
                                                   "-I" QUORVIX_SOURCE_DIR, "-o", path, source});
    std::remove(source.c_str());
    // error is filled even on success, with whatever the compiler printed.
    error = built.Out + built.Err;
    return built.ExitCode == 0;
}

void UpdateServerTest::SetUp()
{
    // With no started server or no key the test stops here and prints what the start script wrote.
    ASSERT_TRUE(Server.Started()) << Server.Output();
    Server.Configure();
}

void UpdateServerTest::TearDown()
{
    // Releasing the shared proxy keeps a module loaded from this home from being used by the next
    // test.
    TFiltersDllProxy::ReleaseInstance();
}

void UpdateServerTest::PublishInfo(std::uint32_t latestFilters, std::uint32_t latestModule) const
{
    // The software version and both minimum versions are fixed at 1.0.0, so only the two numbers
    // vary; a module version of 0 leaves no module to update.
    Server.Publish("update/luinfo.txt", "LatestSoftVersion=1.0.0\r\nLatestFiltersVersion=" + std::to_string(latestFilters)
                                            + "\r\nCanUpdateFiltersMinSoftVersion=1.0.0\r\n");
    Server.Publish("update/fduinfo.txt", "LatestFiltersDllDate=" + std::to_string(latestModule)
                                             + "\r\nCanUpdateFiltersDllMinSoftVersion=1.0.0\r\n");
}
