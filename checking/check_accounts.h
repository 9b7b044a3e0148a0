#pragma once
#include "app/date_time.h"
#include "checking/check_account_paras.h"
#include "checking/check_account_results.h"
#include "checking/check_batch_settings.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class TCheckAccount;
class TCheckHost;
class TCheckThreadHost;

// The one object through which the program starts, queues and stops mail-server work.
// It keeps a slot per account, runs at most one check thread per account and at most
// the host's MaxCheckingThreadCount in all, folds further requests for a busy account
// into one pending request, and starts pending requests as threads end.
//
// Each burst of work is a batch: the first request that reaches an idle scheduler takes
// the batch settings, dials up when an account asks for it and shows what is being
// done; when the last thread has ended, the batch plays its sounds, opens its programs
// and web pages, adds the filter hit counts to the filters file, shows its summary,
// updates the tray and hangs up.
//
// Main thread only. Dispatching lets the message loop run, so Check may be called again
// while it runs.
//
// Threads are never killed. A thread that does not stop when asked is given up instead:
// its network calls are cut short, nothing more of it is shown, its results are dropped
// and its slot is free; work for that account waits until the thread has finished, and
// the scheduler's destruction waits for it.
class TCheckAccounts {
public:
    // A slot for every active account of the accounts file.
    explicit TCheckAccounts(TCheckHost& host);
    // Stops everything and waits (StopAllAndWait).
    ~TCheckAccounts();
    TCheckAccounts(const TCheckAccounts&) = delete;
    TCheckAccounts& operator=(const TCheckAccounts&) = delete;

    // A slot for the account, unless it has one; creates its attachments folder.
    void AddAccount(std::int32_t id);
    // Its slot is freed; a thread it runs goes on to its end.
    void RemoveAccount(std::int32_t id);

    // Dispatches the requests in order; a request for an account without a slot is
    // ignored.
    void Check(const std::vector<TCheckAccountParas>& requests);
    // A check of every account that has a slot; does nothing while another check of all
    // accounts is being dispatched.
    void CheckAll();

    // Drops the accounts' pending requests and asks their threads to stop.
    void Stop(const std::vector<std::int32_t>& ids);
    // The same for every account; a dispatch under way stops.
    void StopAll();
    // StopAll, and every network call of the running threads returns at once.
    void StopAllNow();
    // For an account that does not stop: Stop, wait up to 9,999 ms for it, then give
    // its thread up and say so on its status line and in the log.
    void ForceStop(std::int32_t id);
    // StopAll, wait up to 59,999 ms, give up what is still running, then wait until
    // every given-up thread has finished.
    void StopAllAndWait();

    // A dispatch is under way, or some account has a thread or a pending request.
    bool IsBusy() const;
    bool IsAccountBusy(std::int32_t id) const;
    bool AtThreadLimit() const;

    // When the current or last batch started, and the sum of its threads' results.
    TDateTime BatchStartTime() const { return StartTime; }
    const TCheckAccountResults& BatchResults() const { return Results; }

private:
    struct TSlot {
        std::int32_t AccountId = -1; // -1: free
        TCheckAccount* Thread = nullptr;
        TCheckThreadHost* ThreadHost = nullptr;
        bool ThreadChecksMail = false;
        // The host of the account's last given-up thread, until it is freed.
        TCheckThreadHost* GivenUpHost = nullptr;
        std::string AccountName;
        std::optional<TCheckAccountParas> Pending;
    };

    // requests null: check all. force: start even at the thread limit (for the pending
    // request started when a thread has ended).
    void Dispatch(const std::vector<TCheckAccountParas>* requests, bool force);
    void DispatchRequest(const TCheckAccountParas& request, bool force);
    void DispatchCheckAll();
    // The slot's index, letting the message loop run once per slot looked at; -1 when
    // no slot has the account.
    int FindSlot(std::int32_t id);
    // No thread in the slot and none given up for its account still finishing.
    bool CanStart(const TSlot& slot) const;
    void QueueRequest(TSlot& slot, const TCheckAccountParas& request);
    void StartThread(std::size_t slot, const TCheckAccountParas& request);
    void ThreadEnded(TCheckThreadHost& threadHost, std::int32_t id, const TCheckAccountResults& results);
    // Starts the pending request that comes next, preferring the given slot's own.
    void StartNextPending(int preferredSlot);
    bool GivenUpThreadRunning(std::int32_t id) const;
    void GiveUpThread(TSlot& slot);
    void FreeEndedThreadHosts();
    // Lets the message loop run while busy() holds, at most that long (-1: no limit).
    static void WaitWhile(const std::function<bool()>& busy, int milliseconds);

    void StartBatch(const std::vector<TCheckAccountParas>* requests);
    void Dial(const std::vector<TCheckAccountParas>* requests);
    void EndBatch();
    void AddFilterHits(const TCheckAccountResults& results);

    TCheckHost& Host;
    std::vector<TSlot> Slots;
    std::vector<std::unique_ptr<TCheckThreadHost>> ThreadHosts;
    int DispatchDepth = 0;
    bool CheckAllReady = true;
    bool StopRequested = false;
    bool HangUpAfterBatch = false;
    bool BatchRunning = false;
    TDateTime StartTime = 0;
    bool SendBatch = false;
    TCheckAccountResults Results;
    std::shared_ptr<const TCheckBatchSettings> BatchSettings;
};
