// Runs check requests through the check scheduler, as quorvix-cli check and the sending
// commands do.
#include "cli/cli_check_run.h"
#include "cli/cli_check_host.h"
#include "cli/cli_command.h"

#include "app/settings.h"
#include "checking/check_accounts.h"
#include "checking/check_schedule.h"
#include "storage/accounts_file.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QSocketNotifier>
#include <QTime>
#include <QTimer>

#include <csignal>
#include <functional>
#include <memory>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Ctrl-C and SIGTERM (a service being stopped) write a byte here; the main thread reads
// it and stops the work.
int gInterruptPipe[2] = {-1, -1};

void OnInterrupt(int)
{
    const char byte = 1;
    [[maybe_unused]] ssize_t written = write(gInterruptPipe[1], &byte, 1);
}

// What one run of the command holds: the application object, Ctrl-C, the host and the
// scheduler with a slot for each account the run is about.
class TCliCheckRun {
public:
    explicit TCliCheckRun(const std::vector<std::int32_t>& accountIds);
    ~TCliCheckRun();
    TCliCheckRun(const TCliCheckRun&) = delete;
    TCliCheckRun& operator=(const TCliCheckRun&) = delete;

    bool Ready() const { return Notifier != nullptr; }
    TCheckAccounts& Scheduler() { return *Accounts; }
    // Runs the message loop: until the batch has ended, or with watch until Ctrl-C
    // (and the end of a batch it cut short).
    void Run(bool watch);
    bool Interrupted() const { return Interrupts > 0; }
    // Every batch so far ended without failure.
    bool Succeeded() const { return AllSucceeded; }

private:
    void Interrupt();
    void BatchEnded();

    int Argc = 1;
    char Name[12] = "quorvix-cli";
    char* Argv[2] = {Name, nullptr};
    // The transport's TLS and the workers' blocking calls to the main thread need it.
    QCoreApplication Application{Argc, Argv};
    std::unique_ptr<QSocketNotifier> Notifier;
    TCliCheckHost Host{[this] { BatchEnded(); }};
    std::unique_ptr<TCheckAccounts> Accounts;
    QEventLoop Loop;
    bool Watching = false;
    int Interrupts = 0;
    bool AllSucceeded = true;
};

TCliCheckRun::TCliCheckRun(const std::vector<std::int32_t>& accountIds)
    : Accounts(std::make_unique<TCheckAccounts>(Host))
{
    // Named accounts are checked whether active or not.
    for (std::int32_t id : accountIds)
        Accounts->AddAccount(id);
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, gInterruptPipe) != 0)
        return;
    Notifier = std::make_unique<QSocketNotifier>(gInterruptPipe[0], QSocketNotifier::Read);
    QObject::connect(Notifier.get(), &QSocketNotifier::activated, [this] { Interrupt(); });
    std::signal(SIGINT, OnInterrupt);
    std::signal(SIGTERM, OnInterrupt);
}

TCliCheckRun::~TCliCheckRun()
{
    // The scheduler waits for any thread still finishing; the threads free themselves
    // with deleteLater, which needs the loop they ended in.
    Accounts.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (!Notifier)
        return;
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    Notifier.reset();
    close(gInterruptPipe[0]);
    close(gInterruptPipe[1]);
}

void TCliCheckRun::Run(bool watch)
{
    Watching = watch;
    if (watch || Accounts->IsBusy())
        Loop.exec();
}

void TCliCheckRun::Interrupt()
{
    char byte;
    [[maybe_unused]] ssize_t got = read(gInterruptPipe[0], &byte, 1);
    if (++Interrupts > 1) {
        Accounts->StopAllNow();
        return;
    }
    Accounts->StopAll();
    if (!Accounts->IsBusy())
        Loop.quit();
}

void TCliCheckRun::BatchEnded()
{
    TCheckAccountResults results = Accounts->BatchResults();
    // Stopping is how a watch ends: the batch it cut short has not failed for that.
    if (Watching && Interrupted())
        results.Cancelled = 0;
    AllSucceeded = AllSucceeded && results.NoFailure();
    if (!Watching || Interrupted())
        Loop.quit();
}

int RunBatch(const std::vector<std::int32_t>& accountIds, const std::function<void(TCheckAccounts&)>& start)
{
    TCliCheckRun run(accountIds);
    if (!run.Ready())
        return Fail(kExitFailed, "cannot set up the interrupt handler");
    start(run.Scheduler());
    run.Run(false);
    return run.Succeeded() && !run.Interrupted() ? kExitOk : kExitFailed;
}

} // namespace

int RunCheckRequests(const std::vector<TCheckAccountParas>& requests)
{
    std::vector<std::int32_t> ids;
    for (const TCheckAccountParas& request : requests)
        ids.push_back(request.AccountId);
    return RunBatch(ids, [&](TCheckAccounts& scheduler) { scheduler.Check(requests); });
}

int RunCheckAll()
{
    return RunBatch({}, [](TCheckAccounts& scheduler) { scheduler.CheckAll(); });
}

int WatchAccounts(const std::vector<std::int32_t>& accountIds)
{
    TCheckSchedule schedule;
    {
        TSettings settings;
        schedule.LoadSettings(settings.Suspend(), {settings.TimeCheck(), settings.IntervalMinutes(),
                                                   settings.CheckAtSpecifiedTime(), settings.SpecifiedTimes()});
        TAccountsFile accounts;
        TAccountRecord account;
        for (std::int32_t id : accountIds)
            if (accounts.FindById(account, id))
                schedule.SetAccount(account);
    }
    if (!schedule.Exists())
        return Fail(kExitFailed, "nothing to watch: automatic checking is suspended, or no account has a check "
                                 "interval or a time of day");

    TCliCheckRun run(accountIds);
    if (!run.Ready())
        return Fail(kExitFailed, "cannot set up the interrupt handler");
    QTimer minute;
    minute.setTimerType(Qt::PreciseTimer);
    minute.setInterval(60000);
    // Dispatching lets the loop run, which may deliver the next tick: that one is skipped.
    bool ticking = false;
    QObject::connect(&minute, &QTimer::timeout, [&] {
        if (ticking || run.Interrupted())
            return;
        ticking = true;
        const QTime now = QTime::currentTime();
        std::vector<TCheckAccountParas> requests;
        for (std::int32_t id : schedule.Tick(now.hour(), now.minute()))
            requests.emplace_back(id, true, false);
        if (!requests.empty())
            run.Scheduler().Check(requests);
        ticking = false;
    });
    minute.start();
    run.Run(true);
    return run.Succeeded() ? kExitOk : kExitFailed;
}
