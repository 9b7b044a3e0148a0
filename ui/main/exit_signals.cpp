/*
 * Turns SIGTERM and SIGINT into the Requested signal on the event loop. The handler only writes
 * one byte into a socket pair, and a notifier on the other end reads that byte and emits. The pair
 * is a file-scope global, which is why only one object may exist at a time.
 */
#include "ui/main/exit_signals.h"

#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int gExitPipe[2] = {-1, -1};

void OnExitSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] ssize_t written = write(gExitPipe[1], &byte, 1);
}

} // namespace

TExitSignals::TExitSignals(QObject* parent) : QObject(parent)
{
    // If the pair cannot be made, no handler is installed and Notifier stays null, which the
    // destructor checks first.
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, gExitPipe) != 0)
        return;
    Notifier = std::make_unique<QSocketNotifier>(gExitPipe[0], QSocketNotifier::Read);
    connect(Notifier.get(), &QSocketNotifier::activated, this, [this] {
        char byte;
        [[maybe_unused]] ssize_t got = read(gExitPipe[0], &byte, 1);
        Q_EMIT Requested();
    });
    struct sigaction action {};
    action.sa_handler = OnExitSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART lets system calls interrupted by the signal resume instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

TExitSignals::~TExitSignals()
{
    if (!Notifier)
        return;
    std::signal(SIGTERM, SIG_DFL);
    std::signal(SIGINT, SIG_DFL);
    Notifier.reset();
    close(gExitPipe[0]);
    close(gExitPipe[1]);
    gExitPipe[0] = gExitPipe[1] = -1;
}
