/*
 * Re-runs the rules over stored messages, one record at a time. Apply reads the whole message and
 * classifies it with the rules file, the rule module, the account's own address and the settings
 * fixed at construction. It then counts the rule's hit, rewrites the reason and flags in the
 * inbox, and queues any kill in Kills under the message's account. AccountAddress caches the last
 * account record, so a run over one inbox reads the accounts file once.
 */
#include "ui/main/apply_filter_context.h"

#include "filtering/filter_codes.h"
#include "filtering/filters_dll_proxy.h"
#include "storage/inbox_file.h"

TApplyFilterContext::TApplyFilterContext(bool killedFolder) : Settings(ReadFilterSettings())
{
    if (killedFolder)
        Settings.NeverKill = Settings.NeverSend = true;
}

std::string TApplyFilterContext::AccountAddress(std::int32_t accountId)
{
    // The cached record is reused for the same id. On a failed lookup the cache is cleared, so an
    // earlier account's address is never returned.
    if (Account.Id != accountId && !Accounts.FindById(Account, accountId)) {
        Account = TAccountRecord();
        return {};
    }
    return Account.EmailAddress;
}

TApplyFilterContext::TApplied TApplyFilterContext::Apply(TInboxFile& inbox, std::int64_t position)
{
    TApplied applied;
    TMessageRecord message;
    inbox.ReadSelectedAt(message, kReadHeaderText | kReadAllParts | kReadAttachments, position);
    // An unreadable or invalid message returns Position -1, and nothing is written.
    if (!inbox.Stream.Good() || !message.IsValid())
        return applied;
    const TFilterOutcome outcome = ClassifyMessage(Filters, TFiltersDllProxy::Instance(), message,
                                                   AccountAddress(inbox.AccountId()), Settings);
    // The hit is counted only when a rule decided and its record position in the rules file is
    // known (positive).
    if (outcome.Result != kNoMatch && outcome.RecordPosition > 0)
        Filters.WriteHitCountAt(outcome.RecordPosition, Filters.ReadHitCountAt(outcome.RecordPosition) + 1);

    // The reason first: a longer or shorter one moves the record, and the kill below
    // must name where it is now.
    applied.Position = inbox.SetRuleDescriptionAt(message.RuleDescription(), position);
    if (applied.Position < 0)
        return applied;
    std::uint16_t mark = 0;
    switch (outcome.Result) {
    case kMarkSuspiciousAction:
        mark = kSuspiciousFlag;
        break;
    case kMarkSpamAction:
        mark = kSpamFlag;
        break;
    case kKillAction:
    case kComplainAndKillAction:
    case kErrorAndKillAction: {
        mark = kSpamFlag;
        // try_emplace builds one request per account at its first kill, with the arguments (id,
        // true, false); later kills are appended to it.
        auto request = Kills.try_emplace(inbox.AccountId(), inbox.AccountId(), true, false).first;
        request->second.AddKill({message.Uidl(), static_cast<std::int32_t>(applied.Position),
                                 static_cast<std::int8_t>(outcome.Result), outcome.ActionExtInfo});
        break;
    }
    case kFriendResult:
        mark = kFromFriendFlag;
        break;
    default:
        break;
    }
    // Clears the friend, suspicious and spam bits, then sets the new mark; all other bits are
    // kept. Example: spam plus another bit, with a friend result, becomes that other bit plus
    // friend.
    applied.Flags = static_cast<std::uint16_t>((message.Flags & ~(kFromFriendFlag | kSuspiciousFlag | kSpamFlag)) | mark);
    applied.Reason = message.RuleDescription();
    inbox.SetFlagsAt(applied.Flags, applied.Position);
    inbox.Flush();
    return applied;
}
