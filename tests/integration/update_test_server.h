#pragma once
#include "support/temp_home.h"
#include "test_server.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

// The network library's transfers need the application object; made once per process.
void EnsureQtApplication();

// An update server on loopback: python's http.server over a folder of its own, and the
// maintainer's tools (make-filter-update, sign-update with a key pair made for it).
class TUpdateTestServer {
public:
    TUpdateTestServer();
    ~TUpdateTestServer();
    TUpdateTestServer(const TUpdateTestServer&) = delete;
    TUpdateTestServer& operator=(const TUpdateTestServer&) = delete;

    bool Started() const { return Server && Server->Started() && !PublicKeyHex.empty(); }
    std::string Output() const { return Server ? Server->Output() : ""; }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(Port); }
    const std::string& PublicKey() const { return PublicKeyHex; }
    // Points the current home's settings at this server and its key.
    void Configure() const;

    // Files under the served folder, path as on the server ("update/luinfo.txt").
    void Publish(const std::string& path, const std::string& bytes) const;
    void Remove(const std::string& path) const;
    // Writes path + ".sig" with the server's key, or with a key of no one's.
    bool Sign(const std::string& path) const;
    bool SignWithOtherKey(const std::string& path) const;
    // make-filter-update into update/NNNNNNNNNN.dat, signed; the rules as the tool takes them.
    bool PublishFilterUpdate(std::uint32_t number, std::uint32_t filtersVersion, const std::string& rules) const;
    // A module reporting the version (YYYYMMDDnn) as update/filtersdll.dat, signed.
    bool PublishModule(std::uint32_t version) const;

    // The GET requests the server answered for the path.
    int Requests(const std::string& path) const;

private:
    std::string Root;    // served, with a trailing '/'
    std::string Private; // keys and work files, with a trailing '/'
    int Port = 0;
    std::unique_ptr<TTestServer> Server;
    std::string PublicKeyHex;
};

// The tools built beside quorvix-cli.
std::string ToolPath(const std::string& name);
// Compiles a rule module whose GetFiltersDllVersion reports the version; false (with the
// compiler's output in error) when it does not build.
bool BuildTestModule(const std::string& path, std::uint32_t version, std::string& error);

// A fresh home whose settings point at a fresh update server.
class UpdateServerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { EnsureQtApplication(); }
    void SetUp() override;
    // Leaves no module loaded from this home for the next test.
    void TearDown() override;
    // update/luinfo.txt and update/fduinfo.txt.
    void PublishInfo(std::uint32_t latestFilters, std::uint32_t latestModule) const;

    TTempHome Home;
    TUpdateTestServer Server;
};
