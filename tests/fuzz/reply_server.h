#pragma once
#include <string>
#include <string_view>
#include <thread>

// A loopback peer that answers one connection with fixed bytes: it sends them all, ends
// its side and reads until the client closes. The mail clients' reply parsers read the
// input through their real transport this way.
class TReplyServer {
public:
    TReplyServer();
    ~TReplyServer();
    TReplyServer(const TReplyServer&) = delete;
    TReplyServer& operator=(const TReplyServer&) = delete;

    int Port() const { return ListenPort; }
    // Answers the next connection with bytes, in a thread of its own; Finish waits for it.
    void Serve(std::string_view bytes);
    void Finish();

private:
    int Listener = -1;
    int ListenPort = 0;
    std::thread Worker;
};
