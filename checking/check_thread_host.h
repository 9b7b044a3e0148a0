#pragma once
#include "checking/check_batch_settings.h"
#include "checking/check_host.h"

#include <functional>
#include <memory>

// The host one check thread sees, made by the scheduler for that thread: it forwards to
// the program's host, keeps the batch settings the thread reads alive for as long as
// the thread runs, and hands the thread's end to the scheduler.
//
// A thread the scheduler gave up (a force stop) may still be finishing: from then on its
// status and log lines and its new-mail prompt are dropped. What it writes to the
// account's inbox still goes through, because the thread records the message's UIDL
// right after: dropping the write would lose that message.
class TCheckThreadHost : public TCheckHost {
public:
    TCheckThreadHost(TCheckHost& host, std::shared_ptr<const TCheckBatchSettings> batch,
                     std::function<void(TCheckThreadHost&, std::int32_t, const TCheckAccountResults&)> ended);

    const TCheckBatchSettings& Batch() const { return *BatchSettings; }
    void GiveUp() { GivenUp = true; }
    bool IsGivenUp() const { return GivenUp; }
    // The thread's body has returned: its end-of-thread handler has started.
    bool HasFinished() const { return Finished; }
    // The end-of-thread handler is over: the object may go.
    bool HasEnded() const { return Ended; }

    void ShowStatus(std::int32_t accountId, const std::string& text, bool error) override;
    void WriteLog(const std::string& text, bool error) override;
    void AccountStarted(std::int32_t accountId) override;

    void StoreNewMessages(TInboxFile& inbox, std::span<TMessageRecord> messages) override;
    void MarkKilled(TInboxFile& inbox, std::int64_t position) override;
    void RemoveMessage(TInboxFile& inbox, std::int64_t position) override;
    void AddFlags(TInboxFile& inbox, std::int64_t position, std::uint16_t flags) override;

    bool NewMailPromptAllowed() const override;
    bool NewMailPromptOpen() const override;
    bool HiddenInTray() const override;
    void AddNewMailPromptLine(const std::string& text) override;

    void CheckEnded(std::int32_t accountId, const TCheckAccountResults& results) override;

private:
    TCheckHost& Host;
    std::shared_ptr<const TCheckBatchSettings> BatchSettings;
    std::function<void(TCheckThreadHost&, std::int32_t, const TCheckAccountResults&)> EndedHandler;
    bool GivenUp = false;
    bool Finished = false;
    bool Ended = false;
};
