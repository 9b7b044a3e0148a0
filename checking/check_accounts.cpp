/*
 * Starts, queues and stops check threads for accounts, all on the main thread. Check and CheckAll
 * go through Dispatch, which opens a batch if none is running and then, for each slot, either
 * starts a TCheckAccount thread or merges the request into that slot's pending request. Each
 * thread reports through its own TCheckThreadHost, whose callback ThreadEnded adds the results,
 * frees the slot and dispatches the next pending request with force set. EndBatch is called after
 * every dispatch, thread end and forced stop, but acts only once IsBusy is false, so the last one
 * to finish closes the batch. Given-up threads keep their host in ThreadHosts until they have
 * ended.
 */
#include "checking/check_accounts.h"

#include "app/global_names.h"
#include "app/string_table.h"
#include "checking/batch_texts.h"
#include "checking/check_account.h"
#include "checking/check_host.h"
#include "checking/check_thread_host.h"
#include "checking/ras_manager.h"
#include "filtering/filters_file.h"
#include "platform/codec.h"
#include "platform/shell_open.h"
#include "platform/sound_player.h"
#include "storage/accounts_file.h"
#include "storage/default_account_properties_file.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QLocale>
#include <QTime>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <limits>

namespace {

// Timeouts in milliseconds: how long StartThread retries thread creation, how long ForceStop waits
// before giving up a thread, and how long StopAllAndWait waits before giving up what is still
// running.
constexpr int kStartRetryMs = 9999;
constexpr int kForceStopWaitMs = 9999;
constexpr int kExitWaitMs = 59999;

// Called inside loops so events are handled while work goes on; this is also how Check can
// re-enter Dispatch.
void LetMessageLoopRun()
{
    QCoreApplication::processEvents();
}

// The time of day in the system locale's short format, converted from UTF-8 to the code page for
// the batch summary.
std::string ShortTime(TDateTime when)
{
    int hour, minute, second, millisecond;
    DecodeTime(when, hour, minute, second, millisecond);
    return Utf8ToCodePage(
        QLocale::system().toString(QTime(hour, minute, second), QLocale::ShortFormat).toStdString());
}

// True for a request that neither clears the server inbox nor kills, complains, forwards or
// retrieves. DispatchRequest drops such a request when the account's running thread already covers
// it.
bool IsPlainCheck(const TCheckAccountParas& request)
{
    return !request.ClearServerInbox && !request.HasKills() && !request.HasComplaints() && !request.HasForwards() &&
           !request.HasRetrieves();
}

} // namespace

TCheckAccounts::TCheckAccounts(TCheckHost& host)
    : Host(host)
{
    TAccountsFile accounts;
    TAccountRecord account;
    // A record is added only if the stream read it well and it is valid and active.
    for (accounts.First(); !accounts.AtEnd(); accounts.GoToNext()) {
        accounts.ReadNext(account);
        if (accounts.Stream.Good() && account.IsValid() && account.Active)
            AddAccount(account.Id);
    }
    accounts.EndScan();
}

TCheckAccounts::~TCheckAccounts()
{
    StopAllAndWait();
}

// A duplicate id returns early, so an account never gets two slots. An error from
// create_directories is ignored.
void TCheckAccounts::AddAccount(std::int32_t id)
{
    for (const TSlot& slot : Slots)
        if (slot.AccountId == id)
            return;
    TSlot slot;
    slot.AccountId = id;
    Slots.push_back(std::move(slot));
    std::error_code ignored;
    std::filesystem::create_directories(HomePath(kAttachmentsFolder) + std::to_string(id), ignored);
}

// The slot is only marked free, never erased, so slot indexes stay valid. Thread and ThreadHost
// are left as they are, so a running thread still reaches ThreadEnded, which finds the slot by its
// host and clears it.
void TCheckAccounts::RemoveAccount(std::int32_t id)
{
    for (TSlot& slot : Slots)
        if (slot.AccountId == id) {
            slot.AccountId = -1;
            slot.Pending.reset();
        }
}

void TCheckAccounts::Check(const std::vector<TCheckAccountParas>& requests)
{
    Dispatch(&requests, false);
}

void TCheckAccounts::CheckAll()
{
    Dispatch(nullptr, false);
}

void TCheckAccounts::Dispatch(const std::vector<TCheckAccountParas>* requests, bool force)
{
    if (!requests && !CheckAllReady)
        return;
    // Clears any earlier stop, so only a StopAll made during this dispatch breaks its loops.
    StopRequested = false;
    // While DispatchDepth is above 0, IsBusy stays true as the loops let the message loop run. A
    // thread ending meanwhile therefore cannot end the batch early. Nested dispatches from
    // StartNextPending or a re-entered Check each add one.
    ++DispatchDepth;
    Host.CheckingUnderWay(true);
    // A pending request started when a thread ends belongs to the running batch.
    if (!BatchRunning)
        StartBatch(requests);
    {
        // Every thread made below opens the accounts file; while it is held open here,
        // that opening is cheap.
        TAccountsFile heldOpen;
        if (requests) {
            for (const TCheckAccountParas& request : *requests) {
                if (StopRequested)
                    break;
                DispatchRequest(request, force);
            }
        } else {
            DispatchCheckAll();
        }
    }
    --DispatchDepth;
    Host.CheckingUnderWay(IsBusy());
    // Closes the batch at once if nothing started or was queued, for example when every request
    // named an account without a slot.
    EndBatch();
}

// Starts a thread when the slot can start and either the thread limit allows it or force is set.
// Otherwise a plain check is dropped if the slot's thread already checks mail or the request does
// not ask for mail; anything else is merged into the pending request. Example: a plain mail check
// made while the slot's thread does not check mail is queued.
void TCheckAccounts::DispatchRequest(const TCheckAccountParas& request, bool force)
{
    const int index = FindSlot(request.AccountId);
    if (index < 0)
        return;
    TSlot& slot = Slots[static_cast<std::size_t>(index)];
    if (CanStart(slot) && (force || !AtThreadLimit())) {
        StartThread(static_cast<std::size_t>(index), request);
        return;
    }
    if (IsPlainCheck(request) && slot.Thread && (!request.CheckMail || slot.ThreadChecksMail))
        return;
    QueueRequest(slot, request);
}

void TCheckAccounts::DispatchCheckAll()
{
    // Stays false during the loop, which lets the message loop run once per slot, so a CheckAll
    // arriving meanwhile returns in Dispatch.
    CheckAllReady = false;
    for (std::size_t i = 0; i < Slots.size() && !StopRequested; ++i) {
        LetMessageLoopRun();
        TSlot& slot = Slots[i];
        if (slot.AccountId < 0)
            continue;
        const TCheckAccountParas request(slot.AccountId, true, false);
        if (CanStart(slot) && !AtThreadLimit())
            StartThread(i, request);
        else if (!slot.Thread || !slot.ThreadChecksMail)
            QueueRequest(slot, request);
    }
    CheckAllReady = true;
}

int TCheckAccounts::FindSlot(std::int32_t id)
{
    for (std::size_t i = 0; i < Slots.size(); ++i) {
        LetMessageLoopRun();
        if (Slots[i].AccountId == id)
            return static_cast<int>(i);
    }
    return -1;
}

bool TCheckAccounts::CanStart(const TSlot& slot) const
{
    return !slot.Thread && !GivenUpThreadRunning(slot.AccountId);
}

void TCheckAccounts::QueueRequest(TSlot& slot, const TCheckAccountParas& request)
{
    // A new pending request starts from the slot's account id with both flags false, then takes in
    // the request through Merge. Several requests for a busy account thus become one.
    if (!slot.Pending)
        slot.Pending.emplace(slot.AccountId, false, false);
    slot.Pending->Merge(request);
}

void TCheckAccounts::StartThread(std::size_t index, const TCheckAccountParas& request)
{
    // The host is owned by ThreadHosts, gets the batch's BatchSettings, and routes the thread's
    // end to ThreadEnded.
    ThreadHosts.push_back(std::make_unique<TCheckThreadHost>(
        Host, BatchSettings, [this](TCheckThreadHost& threadHost, std::int32_t id, const TCheckAccountResults& results) {
            ThreadEnded(threadHost, id, results);
        }));
    TCheckThreadHost* threadHost = ThreadHosts.back().get();
    const auto start = std::chrono::steady_clock::now();
    // Creation is retried every 10 ms, with the message loop run between tries, until it succeeds,
    // a stop is requested or kStartRetryMs has passed.
    for (;;) {
        auto* thread = new TCheckAccount(*threadHost, threadHost->Batch(), request);
        thread->start();
        // A thread that could not be created is neither running nor finished.
        if (thread->isRunning() || thread->isFinished()) {
            // The slot is looked up by index again because the message loop may have run, and
            // AddAccount can grow Slots and move its elements.
            TSlot& slot = Slots[index];
            slot.Thread = thread;
            slot.ThreadHost = threadHost;
            slot.ThreadChecksMail = request.CheckMail;
            slot.AccountName = thread->AccountName();
            return;
        }
        delete thread;
        if (StopRequested || std::chrono::steady_clock::now() - start > std::chrono::milliseconds(kStartRetryMs))
            break;
        LetMessageLoopRun();
        QThread::msleep(10);
    }
    // Given up without a message; no thread will ever end through this host.
    std::erase_if(ThreadHosts, [threadHost](const auto& owned) { return owned.get() == threadHost; });
}

// For a given-up host the results are dropped; GiveUpThread already cleared its slot, so the slot
// is found by account id, and the last match wins. Otherwise the results are added and the slot
// holding this host is cleared. Either way that slot's pending request is tried first, and
// EndBatch closes the batch if nothing remains.
void TCheckAccounts::ThreadEnded(TCheckThreadHost& threadHost, std::int32_t id, const TCheckAccountResults& results)
{
    FreeEndedThreadHosts();
    int index = -1;
    if (threadHost.IsGivenUp()) {
        // Its results went with it; work for its account may have waited for its end.
        for (std::size_t i = 0; i < Slots.size(); ++i)
            if (Slots[i].AccountId == id)
                index = static_cast<int>(i);
    } else {
        Results += results;
        for (std::size_t i = 0; i < Slots.size(); ++i)
            if (Slots[i].ThreadHost == &threadHost) {
                Slots[i].Thread = nullptr;
                Slots[i].ThreadHost = nullptr;
                index = static_cast<int>(i);
            }
    }
    StartNextPending(index);
    EndBatch();
}

// Only one pending request starts per call. A slot is not ready if it is free (-1), has no pending
// request, has a thread, or has a given-up thread still finishing. Example: preferred slot 2 has
// no pending request while slots 0 and 3 do, so slot 0 starts.
void TCheckAccounts::StartNextPending(int preferredSlot)
{
    auto ready = [this](const TSlot& slot) { return slot.AccountId >= 0 && slot.Pending && CanStart(slot); };
    int chosen = -1;
    if (preferredSlot >= 0 && ready(Slots[static_cast<std::size_t>(preferredSlot)]))
        chosen = preferredSlot;
    for (std::size_t i = 0; i < Slots.size() && chosen < 0; ++i)
        if (ready(Slots[i]))
            chosen = static_cast<int>(i);
    if (chosen < 0)
        return;
    TSlot& slot = Slots[static_cast<std::size_t>(chosen)];
    // The request is moved out and cleared before Dispatch, because Dispatch may queue a new
    // request into the same slot.
    const std::vector<TCheckAccountParas> next{std::move(*slot.Pending)};
    slot.Pending.reset();
    Dispatch(&next, true);
}

bool TCheckAccounts::GivenUpThreadRunning(std::int32_t id) const
{
    for (const TSlot& slot : Slots)
        if (slot.AccountId == id && slot.GivenUpHost && !slot.GivenUpHost->HasFinished())
            return true;
    return false;
}

// The host is marked given up, so the thread's later end takes ThreadEnded's given-up path. The
// host stays owned by ThreadHosts and is remembered in GivenUpHost. The slot's thread fields are
// cleared, so it no longer counts for the thread limit or for IsBusy.
void TCheckAccounts::GiveUpThread(TSlot& slot)
{
    slot.Thread->RequestTerminate();
    slot.Thread->AbortNetwork();
    slot.ThreadHost->GiveUp();
    slot.GivenUpHost = slot.ThreadHost;
    slot.Thread = nullptr;
    slot.ThreadHost = nullptr;
}

void TCheckAccounts::FreeEndedThreadHosts()
{
    // Slots drop their pointers before the ended hosts are destroyed, so no slot is left pointing
    // at a freed host.
    for (TSlot& slot : Slots)
        if (slot.GivenUpHost && slot.GivenUpHost->HasEnded())
            slot.GivenUpHost = nullptr;
    std::erase_if(ThreadHosts, [](const auto& owned) { return owned->HasEnded(); });
}

void TCheckAccounts::Stop(const std::vector<std::int32_t>& ids)
{
    for (std::int32_t id : ids)
        for (TSlot& slot : Slots)
            if (slot.AccountId == id) {
                slot.Pending.reset();
                // Only asks the thread to stop and does not wait; the slot keeps its thread until
                // ThreadEnded.
                if (slot.Thread)
                    slot.Thread->RequestTerminate();
            }
}

void TCheckAccounts::StopAll()
{
    // Set before the message loop runs, so running Dispatch loops and StartThread retries stop at
    // their next check.
    StopRequested = true;
    LetMessageLoopRun();
    for (TSlot& slot : Slots) {
        slot.Pending.reset();
        if (slot.Thread)
            slot.Thread->RequestTerminate();
    }
}

void TCheckAccounts::StopAllNow()
{
    StopAll();
    for (TSlot& slot : Slots)
        if (slot.Thread)
            slot.Thread->AbortNetwork();
}

void TCheckAccounts::ForceStop(std::int32_t id)
{
    Stop({id});
    // Waits while the account has a thread or a pending request; a thread that ends in time leaves
    // nothing to give up.
    WaitWhile([this, id] { return IsAccountBusy(id); }, kForceStopWaitMs);
    std::string name;
    bool gaveUp = false;
    for (TSlot& slot : Slots) {
        if (slot.AccountId != id)
            continue;
        // Dropped again because the wait let the message loop run, and new requests may have been
        // queued.
        slot.Pending.reset();
        if (slot.Thread) {
            name = slot.AccountName;
            GiveUpThread(slot);
            gaveUp = true;
        }
    }
    if (gaveUp) {
        // Its results are gone; the batch must not look as if it had succeeded.
        ++Results.Cancelled;
        Host.ShowStatus(id, LoadNamedText("CheckForceStopped"), true);
        Host.WriteLog(FormatText(LoadNamedText("CheckForceStoppedLog"), {name}), true);
    }
    // The given-up thread no longer counts in IsBusy, so this may close the batch now.
    EndBatch();
}

void TCheckAccounts::StopAllAndWait()
{
    if (IsBusy()) {
        StopAll();
        // Whatever is still in a slot after this wait is given up below, so that the scheduler
        // stops being busy.
        WaitWhile([this] { return IsBusy(); }, kExitWaitMs);
        for (TSlot& slot : Slots) {
            slot.Pending.reset();
            if (slot.Thread)
                GiveUpThread(slot);
        }
    }
    // A given-up thread still uses its host and batch settings; its network calls were
    // cut short, so it ends soon.
    WaitWhile(
        [this] {
            return std::any_of(ThreadHosts.begin(), ThreadHosts.end(),
                               [](const auto& owned) { return !owned->HasEnded(); });
        },
        -1);
    // By now every host has ended, so this frees all of them and clears every GivenUpHost.
    FreeEndedThreadHosts();
}

// busy is tested before each 10 ms round, so a condition that is already false returns at once. A
// negative limit waits until busy is false.
void TCheckAccounts::WaitWhile(const std::function<bool()>& busy, int milliseconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (busy() && (milliseconds < 0 || std::chrono::steady_clock::now() < end)) {
        // Runs the loop for 10 ms, so that a worker's calls to the main thread are
        // served as they come.
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec();
    }
}

bool TCheckAccounts::IsBusy() const
{
    if (DispatchDepth > 0)
        return true;
    return std::any_of(Slots.begin(), Slots.end(), [](const TSlot& slot) {
        // A pending request counts only for an occupied slot, but a thread counts even in a freed
        // slot, so a removed account's running thread keeps the batch open.
        return slot.Thread || (slot.AccountId >= 0 && slot.Pending);
    });
}

bool TCheckAccounts::IsAccountBusy(std::int32_t id) const
{
    return std::any_of(Slots.begin(), Slots.end(), [id](const TSlot& slot) {
        return slot.AccountId == id && (slot.Thread || slot.Pending);
    });
}

bool TCheckAccounts::AtThreadLimit() const
{
    // Given-up threads are not counted, because GiveUpThread cleared their slot's Thread. Example:
    // a host limit of 0 becomes 1, so one thread runs at a time.
    const auto running = std::count_if(Slots.begin(), Slots.end(), [](const TSlot& slot) { return slot.Thread; });
    // A limit below 1 would leave every request queued for ever.
    return running >= std::max(1, Host.MaxCheckingThreadCount());
}

void TCheckAccounts::StartBatch(const std::vector<TCheckAccountParas>* requests)
{
    BatchRunning = true;
    // A new settings snapshot for each batch; every thread started in this batch is handed this
    // one.
    BatchSettings = std::make_shared<const TCheckBatchSettings>(CheckBatchSettingsFromSettings());
    const TCheckRequestKind kind = requests ? BatchKind(*requests) : TCheckRequestKind::Checking;
    Host.ShowBatchStarted(BatchStartText(kind));
    StartTime = Now();
    // Marks forwarding and complaint batches; EndBatch passes it to BatchSummary.
    SendBatch = kind == TCheckRequestKind::Forwarding || kind == TCheckRequestKind::Complaints;
    Results.Clear();
    Host.AllowNewMailPrompt();
    // Reset before Dial, which sets it only when it used a connection that should be hung up.
    HangUpAfterBatch = false;
    Dial(requests);
    Host.ShowTrayBusy();
    Host.UpdateToolbar();
    LetMessageLoopRun();
}

// The first offer for which DialForSettings returns true is used: the requests' accounts in order,
// or every valid account in the file for a check of all. If none is used, the default account
// properties are offered. hangUp counts only if an offer was used.
void TCheckAccounts::Dial(const std::vector<TCheckAccountParas>* requests)
{
    TRASManager& ras = TRASManager::Instance();
    if (!ras.IsAvailable() || ras.IsConnected())
        return;
    bool hangUp = false;
    bool used = false;
    TAccountsFile accounts;
    TAccountRecord account;
    auto offer = [&] { return ras.DialForSettings(account.General, account.OwnConnectionSettings, hangUp); };
    if (requests) {
        for (const TCheckAccountParas& request : *requests)
            if (accounts.FindById(account, request.AccountId) && offer()) {
                used = true;
                break;
            }
    } else {
        for (accounts.First(); !accounts.AtEnd() && !used; accounts.GoToNext()) {
            accounts.ReadNext(account);
            used = accounts.Stream.Good() && account.IsValid() && offer();
        }
        accounts.EndScan();
    }
    if (!used) {
        TDefaultAccountPropertiesFile file;
        TDefaultAccountPropertiesRecord defaults;
        file.ReadRecord(defaults);
        used = file.Stream.Good() && defaults.IsValid() && ras.DialForSettings(defaults.General, true, hangUp);
    }
    HangUpAfterBatch = used && hangUp;
}

void TCheckAccounts::EndBatch()
{
    // Returns while any dispatch, thread or pending request remains, so only the last caller
    // closes the batch.
    if (!BatchRunning || IsBusy())
        return;
    // Cleared first, so a request arriving while the sounds play starts a new batch through
    // StartBatch.
    BatchRunning = false;
    // Sounds and the host let the message loop run, and a batch started meanwhile clears
    // Results: this batch works from its own copy.
    const TCheckAccountResults results = Results;
    const std::string summary = BatchSummary(results, SendBatch, ShortTime(StartTime));
    // Copied before the message loop runs, because a new batch's StartBatch resets
    // HangUpAfterBatch.
    const bool hangUp = HangUpAfterBatch;
    PlaySoundsInOrder(std::vector<std::string>(results.SoundFiles.begin(), results.SoundFiles.end()));
    for (const std::string& program : results.ProgramsToRun)
        ShellOpen(program);
    AddFilterHits(results);
    Host.ShowBatchSummary(summary);
    if (Host.HiddenInTray())
        Host.ReportNewMailInTray(results);
    else
        Host.ShowTrayIdle();
    Host.NewMailPromptBatchEnded();
    Host.UpdateToolbar();
    LetMessageLoopRun();
    // The hang-up comes last, after the summary and the tray have been shown.
    if (hangUp)
        TRASManager::Instance().HangUp();
}

// Adds each filter's new hits to its count at that position in the filters file; a position whose
// read fails is skipped.
void TCheckAccounts::AddFilterHits(const TCheckAccountResults& results)
{
    if (results.FilterHits.empty())
        return;
    TFiltersFile filters;
    for (const auto& [position, hits] : results.FilterHits) {
        const std::int64_t stored = filters.ReadHitCountAt(position);
        if (!filters.Stream.Good())
            continue;
        // Capped at the int32 maximum: a stored 2,147,483,640 plus 10 hits writes 2,147,483,647.
        const std::int64_t sum = stored + static_cast<std::int64_t>(hits);
        filters.WriteHitCountAt(position, static_cast<std::int32_t>(
                                              std::min<std::int64_t>(sum, std::numeric_limits<std::int32_t>::max())));
    }
    filters.Flush();
}
