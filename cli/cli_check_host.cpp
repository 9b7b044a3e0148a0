/*
 * The command-line host for checks: status, log and summary lines go to standard output as fields,
 * and inbox changes are passed to the storage helpers. Account names are looked up once per id and
 * cached in Names. ShowBatchSummary flushes the output and then calls BatchEnded, the callback
 * given at construction.
 */
#include "cli/cli_check_host.h"

#include "cli/cli_command.h"
#include "storage/accounts_file.h"
#include "storage/folder_moves.h"
#include "storage/inbox_file.h"

#include <iostream>

TCliCheckHost::TCliCheckHost(std::function<void()> batchEnded)
    : BatchEnded(std::move(batchEnded))
{
}

void TCliCheckHost::ShowStatus(std::int32_t accountId, const std::string& text, bool error)
{
    // An error is marked by a leading '!' on its text.
    PrintFields(std::cout, {AccountName(accountId), (error ? "!" : "") + text});
}

void TCliCheckHost::WriteLog(const std::string& text, bool)
{
    PrintFields(std::cout, {"*", text});
}

void TCliCheckHost::StoreNewMessages(TInboxFile& inbox, std::span<TMessageRecord> messages)
{
    AppendMessages(inbox, messages);
}

void TCliCheckHost::MarkKilled(TInboxFile& inbox, std::int64_t position)
{
    KillStoredMessage(inbox, position, Now());
}

void TCliCheckHost::RemoveMessage(TInboxFile& inbox, std::int64_t position)
{
    RemoveStoredMessage(inbox, position);
}

void TCliCheckHost::AddFlags(TInboxFile& inbox, std::int64_t position, std::uint16_t flags)
{
    AddMessageFlags(inbox, position, flags);
}

void TCliCheckHost::ShowBatchSummary(const std::string& text)
{
    PrintFields(std::cout, {"=", text});
    std::cout.flush();
    BatchEnded();
}

const std::string& TCliCheckHost::AccountName(std::int32_t accountId)
{
    auto found = Names.find(accountId);
    if (found == Names.end()) {
        TAccountRecord account;
        // FindById's result is not checked, so whatever name the record holds afterwards is cached
        // and never looked up again.
        TAccountsFile().FindById(account, accountId);
        found = Names.emplace(accountId, account.AccountName).first;
    }
    return found->second;
}
