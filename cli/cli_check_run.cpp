// Runs check requests one after another, as quorvix-cli check and the sending commands do.
#include "cli/cli_check_run.h"
#include "cli/cli_check_host.h"
#include "cli/cli_command.h"

#include "app/string_table.h"
#include "checking/check_account.h"
#include "checking/check_batch_settings.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QLocale>
#include <QSocketNotifier>
#include <QTime>

#include <csignal>
#include <iostream>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Ctrl-C writes a byte here; the main thread reads it and asks the running check to stop.
int gInterruptPipe[2] = {-1, -1};

void OnInterrupt(int)
{
    const char byte = 1;
    [[maybe_unused]] ssize_t written = write(gInterruptPipe[1], &byte, 1);
}

// The batch summary of a checking batch, as the status bar shows it.
std::string BatchSummary(const std::string& startTime, const TCheckAccountResults& total)
{
    std::string text = FormatText(LoadNamedText("BatchLastCheckTime"), {startTime});
    if (total.Cancelled > 0)
        text += LoadNamedText("BatchCancelled");
    else if (!total.NoFailure())
        text += LoadNamedText("BatchFailed");
    if (total.NewCount > 0)
        text += FormatText(LoadNamedText("BatchNewMail"), {std::to_string(total.NewCount)});
    else
        text += LoadNamedText("BatchNoNewMail");
    if (total.KilledCount > 0)
        text += FormatText(LoadNamedText("BatchKilled"), {std::to_string(total.KilledCount)});
    return text;
}

} // namespace

int RunCheckRequests(const std::vector<TCheckAccountParas>& requests)
{
    // The transport's TLS and the workers' blocking calls to the main thread need it.
    int argc = 1;
    char name[] = "quorvix-cli";
    char* argv[] = {name, nullptr};
    QCoreApplication application(argc, argv);

    if (socketpair(AF_UNIX, SOCK_STREAM, 0, gInterruptPipe) != 0)
        return Fail(kExitFailed, "cannot set up the interrupt handler");
    QSocketNotifier interrupts(gInterruptPipe[0], QSocketNotifier::Read);
    std::signal(SIGINT, OnInterrupt);

    const std::string startTime =
        QLocale::system().toString(QTime::currentTime(), QLocale::ShortFormat).toStdString();
    const TCheckBatchSettings batch = CheckBatchSettingsFromSettings();
    TCheckAccountResults total;
    QEventLoop loop;
    TCliCheckHost host([&](std::int32_t, const TCheckAccountResults& results) {
        total += results;
        loop.quit();
    });
    bool interrupted = false;
    for (const TCheckAccountParas& request : requests) {
        auto* check = new TCheckAccount(host, batch, request);
        host.AddAccountName(request.AccountId, check->AccountName());
        // The first Ctrl-C stops the check at its next check point; a second one also
        // cuts short a network call that is waiting for a silent server.
        QObject::connect(&interrupts, &QSocketNotifier::activated, check, [check, &interrupted] {
            char byte;
            [[maybe_unused]] ssize_t got = read(gInterruptPipe[0], &byte, 1);
            if (interrupted)
                check->AbortNetwork();
            interrupted = true;
            check->RequestTerminate();
        });
        check->start();
        loop.exec();
        // The check freed itself with deleteLater, which needs the loop it was called in.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (interrupted)
            break;
    }
    std::signal(SIGINT, SIG_DFL);
    close(gInterruptPipe[0]);
    close(gInterruptPipe[1]);
    PrintFields(std::cout, {"=", BatchSummary(startTime, total)});
    return total.NoFailure() && !interrupted ? kExitOk : kExitFailed;
}

