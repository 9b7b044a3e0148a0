/*
 * Serves one loopback connection per Serve call on a worker thread. The constructor binds a
 * loopback port the system picks and listens on it. Serve joins any earlier worker first, so at
 * most one runs at a time, and the destructor joins before closing the listener. A worker gives up
 * if no client connects within ten seconds.
 */
#include "reply_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace {

void Answer(int listener, std::string bytes)
{
    pollfd ready{listener, POLLIN, 0};
    if (poll(&ready, 1, 10000) <= 0)
        return;
    int peer = accept(listener, nullptr, nullptr);
    if (peer < 0)
        return;
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        ssize_t n = send(peer, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            break;
        sent += static_cast<std::size_t>(n);
    }
    // Closing only the sending side gives the client end of stream, and the drain below waits for
    // the client to close before this side does.
    shutdown(peer, SHUT_WR);
    char sink[4096];
    while (recv(peer, sink, sizeof sink, 0) > 0) {
    }
    close(peer);
}

} // namespace

TReplyServer::TReplyServer()
{
    Listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The zeroed port lets bind pick a free one, which getsockname then reads back into address.
    if (Listener < 0 || bind(Listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(Listener, 4) != 0 || getsockname(Listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw std::runtime_error("cannot listen on loopback");
    ListenPort = ntohs(address.sin_port);
}

TReplyServer::~TReplyServer()
{
    Finish();
    close(Listener);
}

void TReplyServer::Serve(std::string_view bytes)
{
    Finish();
    Worker = std::thread(Answer, Listener, std::string(bytes));
}

void TReplyServer::Finish()
{
    if (Worker.joinable())
        Worker.join();
}
