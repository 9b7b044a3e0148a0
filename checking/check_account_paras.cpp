/*
 * Holds the work of one account's check: two flags and four lists (kills, complaints, forwards,
 * retrieves), each filled only through an add-if-absent method that scans its list. The copy
 * constructor, assignment and Merge all refill through AddEntriesOf, so every path in keeps each
 * list free of duplicate keys. Lookups return fixed values when nothing matches, and Kind ranks
 * the lists to pick one word for the request.
 */
#include "checking/check_account_paras.h"

#include "platform/mbcs.h"

#include <algorithm>

TCheckAccountParas::TCheckAccountParas(std::int32_t accountId, bool checkMail, bool clearServerInbox)
    : AccountId(accountId), CheckMail(checkMail), ClearServerInbox(clearServerInbox)
{
}

// Refilling empty lists from other's lists, which hold no duplicates, gives the same entries in
// the same order.
TCheckAccountParas::TCheckAccountParas(const TCheckAccountParas& other)
    : AccountId(other.AccountId), CheckMail(other.CheckMail), ClearServerInbox(other.ClearServerInbox)
{
    AddEntriesOf(other);
}

TCheckAccountParas& TCheckAccountParas::operator=(const TCheckAccountParas& other)
{
    // Without this guard, the clears would also empty other's lists, and AddEntriesOf would then
    // add nothing.
    if (this != &other) {
        AccountId = other.AccountId;
        CheckMail = other.CheckMail;
        ClearServerInbox = other.ClearServerInbox;
        KillList.clear();
        ComplaintList.clear();
        ForwardList.clear();
        RetrieveList.clear();
        AddEntriesOf(other);
    }
    return *this;
}

void TCheckAccountParas::AddKill(const TKillMessagePara& kill)
{
    // Only the UIDL is compared, so a later kill for the same UIDL with another action or other
    // recipients is dropped and the first one stands.
    auto same = [&](const TKillMessagePara& k) { return k.Uidl == kill.Uidl; };
    if (std::none_of(KillList.begin(), KillList.end(), same))
        KillList.push_back(kill);
}

void TCheckAccountParas::AddComplaint(const TSendComplaintMessagePara& complaint)
{
    // IsErrorMessage is not compared: a complaint and an error message with the same position,
    // recipients and template count as one, and the later is dropped.
    auto same = [&](const TSendComplaintMessagePara& c) {
        return c.MessagePosition == complaint.MessagePosition && AnsiSameText(c.Recipients, complaint.Recipients) &&
               c.TemplateFile == complaint.TemplateFile;
    };
    if (std::none_of(ComplaintList.begin(), ComplaintList.end(), same))
        ComplaintList.push_back(complaint);
}

void TCheckAccountParas::AddForward(const TForwardMessagePara& forward)
{
    auto same = [&](const TForwardMessagePara& f) {
        return f.MessagePosition == forward.MessagePosition && AnsiSameText(f.To, forward.To) &&
               AnsiSameText(f.Cc, forward.Cc) && f.IncludeAttachments == forward.IncludeAttachments &&
               f.ReportSpam == forward.ReportSpam && f.UseSMTPRelay == forward.UseSMTPRelay;
    };
    if (std::none_of(ForwardList.begin(), ForwardList.end(), same))
        ForwardList.push_back(forward);
}

void TCheckAccountParas::AddRetrieve(const TRetrieveMessagePara& retrieve)
{
    auto same = [&](const TRetrieveMessagePara& r) { return r.Uidl == retrieve.Uidl; };
    if (std::none_of(RetrieveList.begin(), RetrieveList.end(), same))
        RetrieveList.push_back(retrieve);
}

void TCheckAccountParas::Merge(const TCheckAccountParas& other)
{
    // Flags only turn on; a merged request never clears a flag set here.
    CheckMail = CheckMail || other.CheckMail;
    ClearServerInbox = ClearServerInbox || other.ClearServerInbox;
    // Entries here win over matching ones in other; e.g. a kill of "a" with action 3 here and
    // action 4 in other stays at action 3.
    AddEntriesOf(other);
}

void TCheckAccountParas::AddEntriesOf(const TCheckAccountParas& other)
{
    for (const auto& k : other.KillList)
        AddKill(k);
    for (const auto& c : other.ComplaintList)
        AddComplaint(c);
    for (const auto& f : other.ForwardList)
        AddForward(f);
    for (const auto& r : other.RetrieveList)
        AddRetrieve(r);
}

std::int8_t TCheckAccountParas::FindKill(const std::string& uidl, std::int32_t& messagePosition,
                                         std::uint16_t& recipients) const
{
    for (const auto& k : KillList) {
        if (k.Uidl == uidl) {
            messagePosition = k.MessagePosition;
            recipients = k.Recipients;
            // Keys are unique, so the first match is the only one.
            return k.Action;
        }
    }
    // On a miss the out-parameters are still set, so callers may read them without checking the
    // result.
    messagePosition = -1;
    recipients = 0;
    return -1;
}

void TCheckAccountParas::RemoveKill(const std::string& uidl)
{
    // Erases at most one entry, since the key occurs at most once.
    auto it = std::find_if(KillList.begin(), KillList.end(), [&](const TKillMessagePara& k) { return k.Uidl == uidl; });
    if (it != KillList.end())
        KillList.erase(it);
}

bool TCheckAccountParas::FindRetrieve(const std::string& uidl, std::int32_t& messagePosition,
                                      std::uint8_t& readMode, std::int32_t& lines) const
{
    for (const auto& r : RetrieveList) {
        if (r.Uidl == uidl) {
            messagePosition = r.MessagePosition;
            readMode = r.ReadMode;
            lines = r.Lines;
            return true;
        }
    }
    messagePosition = -1;
    // 255 lies outside the read modes 0 to 3, so it cannot be taken for a real mode.
    readMode = 255;
    lines = -1;
    return false;
}

TCheckRequestKind TCheckAccountParas::Kind() const
{
    // The checks run in order of precedence; e.g. a request with kills and ClearServerInbox set
    // gives Clearing, and one that adds a forward gives Forwarding.
    if (HasForwards())
        return TCheckRequestKind::Forwarding;
    if (HasComplaints())
        return TCheckRequestKind::Complaints;
    if (ClearServerInbox)
        return TCheckRequestKind::Clearing;
    if (HasKills())
        return TCheckRequestKind::Killing;
    return TCheckRequestKind::Checking;
}
