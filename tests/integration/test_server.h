#pragma once
#include <string>
#include <vector>

// A port on 127.0.0.1 that is free right now (chosen by the kernel).
int FreePort();

struct TServerFile {
    std::string Name; // relative to the server's folder
    std::string Bytes;
};

// A server from tests/servers/ for the lifetime of the object: "SCRIPT start DIR ARGS..."
// in a fresh folder under /tmp that the servers' own users can reach (holding the given
// files first), and at the end "SCRIPT stop DIR" and the folder removed.
class TTestServer {
public:
    TTestServer(const std::string& script, const std::vector<std::string>& args,
                const std::vector<TServerFile>& files = {});
    ~TTestServer();
    TTestServer(const TTestServer&) = delete;
    TTestServer& operator=(const TTestServer&) = delete;

    bool Started() const { return Running; }
    const std::string& Output() const { return StartOutput; } // what start printed, errors included
    const std::string& Folder() const { return Dir; }         // with a trailing '/'

private:
    std::string Script;
    std::string Dir;
    bool Running = false;
    std::string StartOutput;
};

// The UIDLs a POP3 server on 127.0.0.1 lists now, in its order; empty when the session
// fails.
std::vector<std::string> Pop3ServerUidls(int port, const std::string& user, const std::string& password);

// Full path of a file in tests/servers/ and in tests/data/pop3/.
std::string ServerScript(const std::string& name);
std::string Pop3TestMessage(const std::string& name);
