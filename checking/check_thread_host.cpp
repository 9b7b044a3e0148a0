/*
 * Wraps the program's host for one check thread. Once GiveUp is called, status, log, account-start
 * and new-mail-prompt calls are dropped. Inbox writes and the tray and prompt-open queries always
 * pass through. CheckEnded marks the two stages of the thread's end, one on each side of the
 * scheduler's handler.
 */
#include "checking/check_thread_host.h"

TCheckThreadHost::TCheckThreadHost(TCheckHost& host, std::shared_ptr<const TCheckBatchSettings> batch,
                                   std::function<void(TCheckThreadHost&, std::int32_t, const TCheckAccountResults&)> ended)
    : Host(host),
      BatchSettings(std::move(batch)),
      EndedHandler(std::move(ended))
{
}

void TCheckThreadHost::ShowStatus(std::int32_t accountId, const std::string& text, bool error)
{
    if (!GivenUp)
        Host.ShowStatus(accountId, text, error);
}

void TCheckThreadHost::WriteLog(const std::string& text, bool error)
{
    if (!GivenUp)
        Host.WriteLog(text, error);
}

void TCheckThreadHost::AccountStarted(std::int32_t accountId)
{
    if (!GivenUp)
        Host.AccountStarted(accountId);
}

// Not guarded by GivenUp: a given-up thread still records each message's UIDL after storing it, so
// the messages must reach the inbox.
void TCheckThreadHost::StoreNewMessages(TInboxFile& inbox, std::span<TMessageRecord> messages)
{
    Host.StoreNewMessages(inbox, messages);
}

void TCheckThreadHost::MarkKilled(TInboxFile& inbox, std::int64_t position)
{
    Host.MarkKilled(inbox, position);
}

void TCheckThreadHost::RemoveMessage(TInboxFile& inbox, std::int64_t position)
{
    Host.RemoveMessage(inbox, position);
}

void TCheckThreadHost::AddFlags(TInboxFile& inbox, std::int64_t position, std::uint16_t flags)
{
    Host.AddFlags(inbox, position, flags);
}

bool TCheckThreadHost::NewMailPromptAllowed() const
{
    // A given-up thread is refused the prompt, whatever the program's host answers.
    return !GivenUp && Host.NewMailPromptAllowed();
}

bool TCheckThreadHost::NewMailPromptOpen() const
{
    return Host.NewMailPromptOpen();
}

bool TCheckThreadHost::HiddenInTray() const
{
    return Host.HiddenInTray();
}

void TCheckThreadHost::AddNewMailPromptLine(const std::string& text)
{
    if (!GivenUp)
        Host.AddNewMailPromptLine(text);
}

void TCheckThreadHost::CheckEnded(std::int32_t accountId, const TCheckAccountResults& results)
{
    // Set before the handler runs, so the handler and anything it dispatches to already see the
    // thread's body as returned.
    Finished = true;
    EndedHandler(*this, accountId, results);
    // Set only now: the scheduler frees ended hosts, and the call above may dispatch.
    Ended = true;
}
