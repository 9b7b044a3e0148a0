#include "checking/check_account.h"

#include "app/cannot_open_file.h"
#include "app/global_names.h"
#include "app/string_table.h"
#include "app/utilities.h"
#include "checking/check_host.h"
#include "checking/message_reader.h"
#include "filtering/complaints_file.h"
#include "filtering/filter_codes.h"
#include "filtering/filters_dll_proxy.h"
#include "filtering/filters_file.h"
#include "platform/codec.h"
#include "platform/mbcs.h"
#include "storage/accounts_file.h"
#include "storage/html_format_mail.h"
#include "storage/inbox_file.h"
#include "storage/sent_complaints_file.h"
#include "storage/uidl_file.h"

#include <QTimer>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <limits>
#include <stdexcept>

namespace {

// Bounds what one read may take in memory; a larger message is a failed read.
constexpr std::size_t kMaxMessageBytes = 64 * 1024 * 1024;
// What a TOP reply is expected to take: the header and so much per line.
constexpr std::int64_t kTopHeaderBytes = 64 * 1024;
constexpr std::int64_t kTopLineBytes = 1024;
// The next messages' reads go to the server before this one is classified when their
// replies are at most this large: another command first takes them in and holds them.
constexpr std::int64_t kAheadBytes = 256 * 1024;
// New messages go to the main thread in groups: so many, or so many bytes held, or the
// oldest waiting so long (a slow server still shows each message soon).
constexpr std::size_t kStoreGroupMessages = 64;
constexpr std::size_t kStoreGroupBytes = 256 * 1024;
constexpr std::chrono::milliseconds kStoreGroupWait{250};
// Status texts are shown in groups as well, at most this late.
constexpr std::chrono::milliseconds kStatusGroupWait{50};

std::string Text(const std::string& name, const std::initializer_list<std::string>& args = {})
{
    return FormatText(LoadNamedText(name), args);
}

// The name of a kind-dependent text: the base followed by the kind's word.
std::string KindText(const std::string& base, TCheckRequestKind kind)
{
    static const char* const kWords[] = {"Forwarding", "Complaints", "Clearing", "Killing", "Checking"};
    return base + kWords[static_cast<int>(kind)];
}

std::size_t HeldBytes(const TMessageRecord& message)
{
    std::size_t bytes = message.HeaderText().size() + message.RuleDescription().size();
    for (const TTextPartInfo& part : message.TextParts())
        bytes += part.Header.size() + part.Text.size();
    for (const TAttachmentPartInfo& attachment : message.Attachments())
        bytes += attachment.Header.size() + attachment.FileName.size();
    return bytes;
}

bool IsKillAction(std::uint8_t action)
{
    return action == kKillAction || action == kComplainAndKillAction || action == kErrorAndKillAction;
}

} // namespace

TCheckAccount::TCheckAccount(TCheckHost& host, const TCheckBatchSettings& batch, const TCheckAccountParas& request)
    : Host(host),
      Batch(batch),
      Request(request),
      Kind(request.Kind()),
      CheckFlag(request.CheckMail),
      Module(TFiltersDllProxy::Instance()),
      RekillRequest(request.AccountId, true, false)
{
    TAccountsFile accounts;
    accounts.FindById(Account, request.AccountId);
    connect(this, &QThread::finished, this, &TCheckAccount::Ended);

    static const char* const kStartTexts[] = {"CheckStartForwarding", "CheckStartComplaints", "CheckStartClearing",
                                              "CheckStartKilling", "CheckStartChecking"};
    Host.WriteLog(Text(kStartTexts[static_cast<int>(Kind)], {Account.AccountName}), false);
    Host.AccountStarted(Request.AccountId);
}

TCheckAccount::~TCheckAccount()
{
    // The handler frees the object only after the body returned; this covers an owner
    // that deletes it early.
    wait();
}

void TCheckAccount::run()
{
    try {
        Session();
    } catch (const std::exception& e) {
        Unexpected(e);
    }
    try {
        StoreWaiting();
    } catch (const std::exception& e) {
        Unexpected(e);
    }
    if (!TearDown())
        RekillUncommitted();
    if (!RekillRequest.HasKills())
        return;
    try {
        RekillPass();
    } catch (const std::exception& e) {
        Unexpected(e);
    }
    TearDown();
}

void TCheckAccount::Session()
{
    OpenFiles();
    if (CheckFlag) {
        if (!OpenPop3(true))
            return;
        SetStatus(Text("CheckGettingCount"));
        const int count = CountMessages();
        Results.ServerMessageCount = count;
        if (count < 0) {
            SetStatus(Text("CheckCountFailed"), true);
            ++Results.ErrorCount;
            return;
        }
        SetStatus(Text("CheckCount", {std::to_string(count)}));
        if (count >= 1)
            FillUidlListing(count);
        // Only the first of the messages that share a UIDL is read: the user must hear of
        // the others.
        if (const int repeated = RepeatedUidlCount(); repeated > 0)
            SetStatus(Text("CheckRepeatedUidls", {std::to_string(repeated)}));
        for (int i = count; i >= 1; --i) {
            if (CancelIfTerminating() || !SessionUsable())
                return;
            if (!Waiting.empty() && std::chrono::steady_clock::now() - OldestWaiting >= kStoreGroupWait)
                StoreWaiting();
            const std::string uidl = UidlOf(i);
            if (uidl.empty()) {
                SetStatus(Text("CheckUidlFailed", {std::to_string(i)}), true);
                ++Results.ErrorCount;
                continue;
            }
            // A server listing one UIDL twice: the first one's entry must be there.
            if (std::find(WaitingNewUidls.begin(), WaitingNewUidls.end(), uidl) != WaitingNewUidls.end())
                StoreWaiting();
            const std::int64_t known = Known.Find(uidl);
            std::int32_t killPosition;
            std::uint16_t killRecipients;
            if (Request.FindKill(uidl, killPosition, killRecipients) >= 0 || Request.ClearServerInbox) {
                RequestedKill(i, uidl, known);
                continue;
            }
            std::int32_t oldPosition;
            std::uint8_t readMode;
            std::int32_t lines;
            bool session = true;
            if (known < 0 && FinishStored(i, uidl))
                continue;
            if (known < 0)
                session = ProcessMessage(i, uidl, false, -1, Account.General.ReadMode, Account.General.Lines);
            else if (Request.FindRetrieve(uidl, oldPosition, readMode, lines))
                session = ProcessMessage(i, uidl, true, oldPosition, readMode, lines);
            if (!session)
                return;
        }
        if (CancelIfTerminating())
            return;
        // A connection lost at the last message is reported like any other.
        if (count >= 1 && !Pop3->Connected() && !ReplyWasHostile()) {
            Unexpected(Pop3->ErrorText());
            return;
        }
    }
    // What follows reads and changes stored records.
    StoreWaiting();
    LeftoverKills();
    if (Results.Cancelled)
        return;
    SendRequested();
}

void TCheckAccount::OpenFiles()
{
    Inbox = std::make_unique<TInboxFile>(Request.AccountId);
    Uidls = std::make_unique<TUidlFile>(Request.AccountId);
    if (TSentComplaintsFile(Request.AccountId).Exists())
        RestoreSentFlags();
    Known.Load(*Uidls);
    StoredFolders.reset();
    if (!HtmlFormat)
        HtmlFormat = std::make_unique<THtmlFormatMail>();
    AttachmentsFolder = HomePath(kAttachmentsFolder) + std::to_string(Request.AccountId) + "/";
    Reader = std::make_unique<TMessageReader>(AttachmentsFolder, *HtmlFormat);
    std::error_code ignored;
    std::filesystem::create_directories(AttachmentsFolder, ignored);
    AccountAddress = AnsiLowerCase(Account.EmailAddress);
}

bool TCheckAccount::OpenPop3(bool statusTexts)
{
    Pop3 = std::make_unique<TPop3Client>(Abort);
    Pop3->SetReadingFlag(ReadingMessage);
    const int timeout = Account.General.Timeout * 1000;
    Pop3->Connection().SetProxy(Batch.MailProxy);
    Pop3->Connection().SetConnectTimeout(timeout);
    Pop3->Connection().SetReadTimeout(timeout);
    if (statusTexts)
        SetStatus(Text("CheckConnecting", {Account.AccountName}));
    if (!Pop3->Connect(Account.IncomingHost, Account.IncomingPort, Account.IncomingSecureConnection)) {
        if (statusTexts) {
            Results.ConnectFailed = 1;
            // The reason (a TLS one above all) is what the user needs to act on.
            SetStatus(Text("CheckConnectFailedReason", {Pop3->ErrorText()}), true);
        }
        return false;
    }
    if (statusTexts ? CancelIfTerminating() : Terminating())
        return false;
    if (statusTexts)
        SetStatus(Text("CheckLoggingIn"));
    if (!Pop3->Login(Account.IncomingUserName, Account.IncomingPassword, Account.IncomingUseSecurePasswordAuth)) {
        if (statusTexts) {
            Results.LoginFailed = 1;
            // A refusal is about the user name and password; anything else is the reason.
            SetStatus(Pop3->Error() == TMailError::Reply ? Text("CheckLoginFailed") + Pop3->ErrorText()
                                                         : Text("CheckLoginFailedReason", {Pop3->ErrorText()}),
                      true);
        }
        return false;
    }
    // Without it every message waits for the server in turn.
    Pop3->AskCapabilities();
    return !(statusTexts ? CancelIfTerminating() : Terminating());
}

bool TCheckAccount::ReplyWasHostile() const
{
    return Pop3->Error() == TMailError::TooLarge || Pop3->Error() == TMailError::TooSlow;
}

bool TCheckAccount::SessionUsable()
{
    if (Pop3->Connected())
        return true;
    // A session out of step ended without QUIT: said once, and the next messages get a
    // new session, as after a reply that could not be skipped.
    if (Pop3->Error() == TMailError::OutOfStep) {
        Unexpected(Pop3->ErrorText());
    } else if (!ReplyWasHostile()) {
        // A server gone silent or away fails everything after it: said once, and the end.
        Unexpected(Pop3->ErrorText());
        return false;
    }
    if (!OpenPop3(false)) {
        Unexpected(Pop3->ErrorText());
        return false;
    }
    FillUidlListing(Results.ServerMessageCount);
    // The deletions of the broken session were never committed: done again here.
    std::vector<std::pair<int, std::string>> uncommitted;
    uncommitted.swap(Deleted);
    for (const auto& [number, uidl] : uncommitted)
        if (UidlOf(number) != uidl || !DeleteOnServer(number, uidl)) {
            RekillNumbers[uidl] = TRekill{number, false, true};
            RekillRequest.AddKill(TKillMessagePara{uidl, -1, kKillAction, 0});
        }
    return true;
}

int TCheckAccount::CountMessages()
{
    int count = -1;
    std::int64_t size = 0;
    return Pop3->Stat(count, size) ? count : -1;
}

void TCheckAccount::FillUidlListing(int count)
{
    NextAhead = std::numeric_limits<int>::max();
    // Room for the listings at once: grown by doubling they would take up to twice that,
    // and both copies while they move.
    UidlListing.clear();
    UidlListing.reserve(static_cast<std::size_t>(std::max(count, 0)));
    SizeListing.clear();
    SizeListing.reserve(UidlListing.capacity());
    SizesListed = false;
    ListedUidlBytes.clear();
    const bool listed = Pop3->UidlListing([this](int number, std::string_view uidl) {
        uidl = TUidlRecord::StoredForm(uidl);
        UidlListing.push_back({number, static_cast<std::uint32_t>(ListedUidlBytes.size()),
                               static_cast<std::uint32_t>(uidl.size())});
        ListedUidlBytes += uidl;
    });
    if (!listed) {
        UidlListing.clear();
        ListedUidlBytes.clear();
    }
    ListedUidlBytes.shrink_to_fit();
    // Looked up by number; the first entry of a number counts.
    std::stable_sort(UidlListing.begin(), UidlListing.end(),
                     [](const TListedUidl& a, const TListedUidl& b) { return a.Number < b.Number; });
}

int TCheckAccount::RepeatedUidlCount() const
{
    std::vector<std::string_view> uidls;
    uidls.reserve(UidlListing.size());
    for (const TListedUidl& entry : UidlListing)
        uidls.push_back(std::string_view(ListedUidlBytes).substr(entry.Offset, entry.Length));
    std::sort(uidls.begin(), uidls.end());
    return static_cast<int>(uidls.end() - std::unique(uidls.begin(), uidls.end()));
}

std::string_view TCheckAccount::ListedUidl(int number) const
{
    auto listed = std::lower_bound(UidlListing.begin(), UidlListing.end(), number,
                                   [](const TListedUidl& entry, int n) { return entry.Number < n; });
    if (listed != UidlListing.end() && listed->Number == number)
        return std::string_view(ListedUidlBytes).substr(listed->Offset, listed->Length);
    return {};
}

std::string TCheckAccount::UidlOf(int number)
{
    std::string uidl(ListedUidl(number));
    if (!uidl.empty())
        return uidl;
    for (int attempt = 0; attempt < 2 && uidl.empty(); ++attempt)
        if (!Pop3->Uidl(number, uidl))
            uidl.clear();
    return std::string(TUidlRecord::StoredForm(uidl));
}

void TCheckAccount::RequestedKill(int number, const std::string& uidl, std::int64_t knownPosition)
{
    SetStatus(Text("CheckKilling", {std::to_string(number)}));
    if (!DeleteOnServer(number, uidl)) {
        SetStatus(Text("CheckKillFailed", {std::to_string(number)}), true);
        ++Results.ErrorCount;
        // The message is still on the server: the leftover kills must not mark it killed.
        Request.RemoveKill(uidl);
        return;
    }
    ++Results.KilledCount;
    if (knownPosition < 0)
        return;
    std::int32_t position;
    std::uint16_t recipients;
    const std::int8_t action = Request.FindKill(uidl, position, recipients);
    if (KillKnown(uidl, position, action, recipients) && action >= 0)
        Request.RemoveKill(uidl);
}

bool TCheckAccount::KillKnown(const std::string& uidl, std::int64_t position, std::int8_t action,
                              std::uint16_t recipients)
{
    // Re-filtering may have moved the record since the request named its position.
    position = Inbox->CurrentPositionOf(uidl, position);
    if (position < 0)
        return false;
    DeleteUidlEntry(uidl);
    CurrentPosition = position;
    OnMainThread([&] { Host.MarkKilled(*Inbox, CurrentPosition); });
    if (action == kComplainAndKillAction || action == kErrorAndKillAction) {
        if (!ReadStored(position))
            return true;
        FlagSent(SendForKill(static_cast<std::uint8_t>(action), recipients));
    }
    return true;
}

void TCheckAccount::DeleteUidlEntry(const std::string& uidl)
{
    const std::int64_t position = Known.Find(uidl);
    if (position < 0)
        return;
    Uidls->DeleteAt(position);
    Uidls->Flush();
    Known.RemoveFirst(uidl);
}

void TCheckAccount::AddUidlEntry(const std::string& uidl)
{
    AddUidlEntries({uidl});
}

void TCheckAccount::AddUidlEntries(const std::vector<std::string>& uidls)
{
    if (uidls.empty())
        return;
    std::vector<TUidlRecord> entries(uidls.size());
    std::vector<TDataFileRecord*> records;
    for (std::size_t i = 0; i < uidls.size(); ++i) {
        entries[i].SetUidl(uidls[i]);
        records.push_back(&entries[i]);
    }
    Uidls->Append(records);
    Uidls->Flush();
    for (std::size_t i = 0; i < uidls.size(); ++i)
        Known.Add(uidls[i], entries[i].Position);
}

bool TCheckAccount::FinishStored(int number, const std::string& uidl)
{
    // A scan of the whole inbox file: only when a message is new, not for every check.
    if (!StoredFolders)
        StoredFolders = Inbox->StoredFolders();
    const auto stored = StoredFolders->find(uidl);
    if (stored == StoredFolders->end())
        return false;
    if (stored->second == kKilledFolder) {
        // Its kill, complaint and count were done; the server kept it as QUIT never came.
        SetStatus(Text("CheckKilling", {std::to_string(number)}));
        if (!DeleteOnServer(number, uidl)) {
            SetStatus(Text("CheckKillFailed", {std::to_string(number)}), true);
            ++Results.ErrorCount;
        }
        return true;
    }
    AddUidlEntry(uidl);
    return true;
}

std::int64_t TCheckAccount::SizeOf(int number)
{
    // One listing instead of a round trip per message; a session with nothing new
    // needs none.
    if (!SizesListed) {
        SizesListed = true;
        if (Pop3->SizeListing(SizeListing))
            std::stable_sort(SizeListing.begin(), SizeListing.end(),
                             [](const auto& a, const auto& b) { return a.first < b.first; });
        else if (!Pop3->Connected())
            return -1;
    }
    const std::int64_t listed = ListedSize(number);
    if (listed >= 0)
        return listed;
    std::int64_t size = -1;
    return Pop3->List(number, size) ? size : -1;
}

std::int64_t TCheckAccount::ListedSize(int number) const
{
    auto listed = std::lower_bound(SizeListing.begin(), SizeListing.end(), number,
                                   [](const auto& entry, int n) { return entry.first < n; });
    return listed != SizeListing.end() && listed->first == number ? listed->second : -1;
}

TCheckAccount::TReadPlan TCheckAccount::PlanRead(std::int64_t listed, std::uint8_t readMode, std::int32_t lines) const
{
    TReadPlan plan;
    plan.Whole = readMode == 3 ||
                 (readMode == 0 && listed >= 0 && listed / 1024 <= Account.General.RetrieveAllInfoMaxKB);
    // A message too large to hold is judged by its header and first lines; read whole it
    // would fail at every check.
    if (plan.Whole && listed > static_cast<std::int64_t>(kMaxMessageBytes)) {
        plan.Whole = false;
        plan.HeadOnly = true;
        readMode = 1;
        lines = Account.General.Lines;
    }
    if (plan.Whole) {
        plan.Expected = listed;
        return plan;
    }
    plan.Lines = readMode == 2 ? 0 : lines;
    // Headers and the first lines: what they take, at most.
    const std::int64_t firstLines = kTopHeaderBytes + std::int64_t(plan.Lines) * kTopLineBytes;
    plan.Expected = listed < 0 ? firstLines : std::min(listed, firstLines);
    return plan;
}

void TCheckAccount::ReadAhead(int number)
{
    // Two or more at a time, in one write: each write costs the server a wake-up, and us
    // the system's work of handing it over.
    if (Pop3->AheadRoom() < 2 || !SizesListed)
        return;
    // Only what the loop will read next, and small enough to be held when another
    // command has to go first. A guess that fails costs the reply, nothing else.
    NextAhead = std::min(NextAhead, number - 1);
    for (; NextAhead >= 1 && NextAhead >= number - static_cast<int>(TPop3Client::kMaxAhead); --NextAhead) {
        const std::string_view uidl = ListedUidl(NextAhead);
        const std::int64_t listed = ListedSize(NextAhead);
        std::int32_t position;
        std::uint16_t recipients;
        if (uidl.empty() || listed < 0 || listed > kAheadBytes || Request.ClearServerInbox ||
            Known.Find(uidl) >= 0 || Request.FindKill(std::string(uidl), position, recipients) >= 0)
            continue;
        const TReadPlan plan = PlanRead(listed, Account.General.ReadMode, Account.General.Lines);
        if (!(plan.Whole ? Pop3->RetrieveAhead(NextAhead, kMaxMessageBytes, plan.Expected)
                         : Pop3->TopAhead(NextAhead, plan.Lines, kMaxMessageBytes, plan.Expected)))
            break;
    }
    Pop3->SendAhead();
}

bool TCheckAccount::ReadMessage(int number, std::uint8_t readMode, std::int32_t lines, std::int32_t& size,
                                std::string& raw)
{
    const std::int64_t listed = SizeOf(number);
    if (listed < 0) {
        if (!Pop3->Connected())
            return false;
        SetStatus(Text("CheckSizeFailed", {std::to_string(number)}), true);
        ++Results.ErrorCount;
    }
    size = listed < 0 ? 0 : static_cast<std::int32_t>(std::min<std::int64_t>(listed, INT32_MAX));
    TReadPlan plan = PlanRead(listed, readMode, lines);
    auto top = [&] { return Pop3->Top(number, plan.Lines, kMaxMessageBytes, raw, plan.Expected); };
    // Set before the stop request is looked at, so that a stop either comes first or
    // finds the read going and cuts it short.
    ReadingMessage = true;
    bool read = false;
    if (Terminating()) {
        read = false;
    } else if (plan.Whole) {
        read = Pop3->Retrieve(number, kMaxMessageBytes, raw, plan.Expected);
        // The size was not listed, or listed short: the rest of the reply was dropped and
        // the session goes on.
        if (!read && Pop3->Error() == TMailError::TooLarge && Pop3->Connected() && !Terminating()) {
            plan = PlanRead(listed, 1, Account.General.Lines);
            plan.HeadOnly = true;
            read = top();
        }
    } else {
        read = top();
    }
    ReadingMessage = false;
    if (read && plan.HeadOnly)
        SetStatus(Text("CheckReadHeadOnly", {std::to_string(number), std::to_string(kMaxMessageBytes / (1024 * 1024)),
                                             std::to_string(plan.Lines)}));
    return read;
}

void TCheckAccount::RequestTerminate()
{
    requestInterruption();
    // The session ends without QUIT: its deletions are done again by the next check.
    if (ReadingMessage)
        Abort.Abort();
}

bool TCheckAccount::ProcessMessage(int number, const std::string& uidl, bool readAgain, std::int32_t oldPosition,
                                   std::uint8_t readMode, std::int32_t lines)
{
    const std::string n = std::to_string(number);
    SetStatus(Text("CheckReading", {n}));
    Current = TMessageRecord();
    std::int32_t size = 0;
    std::string raw;
    if (!ReadMessage(number, readMode, lines, size, raw)) {
        // A lost connection is said once by the loop, not for each message; a stop is
        // the loop's as well.
        if (Terminating() || (!Pop3->Connected() && !ReplyWasHostile()))
            return true;
        // A refusal is the server's to explain; a reply we gave up on needs our reason.
        SetStatus(Text("CheckReadFailed", {n}) + (Pop3->Error() == TMailError::Reply ? "" : Pop3->ErrorText()),
                  true);
        ++Results.ErrorCount;
        return true;
    }
    ReadAhead(number);
    if (!Reader->Read(raw, uidl, size, Current)) {
        Unexpected(FormatText(LoadMessageText(1371), {AttachmentsFolder}));
        return false;
    }
    // The record holds what is kept; the rules' forms of a large text need the room.
    std::string().swap(raw);

    const TFilterOutcome outcome = ClassifyMessage(*Batch.Rules, Module, Current, AccountAddress, Batch.Filters);
    if (outcome.Result != kNoMatch && outcome.RecordPosition >= 1)
        Results.AddFilterHit(static_cast<std::int32_t>(outcome.RecordPosition));
    const std::uint8_t action = outcome.Result;
    const bool isNew = !readAgain;
    bool kill = IsKillAction(action);
    switch (action) {
    case kFriendResult:
        Current.Status = kInboxFolder;
        Current.Flags = kFromFriendFlag;
        Results.NewFromFriendsCount += isNew;
        Results.NewCount += isNew;
        break;
    case kNoMatch:
    case kAcceptAction:
        Current.Status = kInboxFolder;
        Current.Flags = 0;
        Results.NewCount += isNew;
        break;
    case kMarkSuspiciousAction:
        Current.Status = kInboxFolder;
        Current.Flags = kSuspiciousFlag;
        Results.NewSuspiciousCount += isNew;
        Results.NewCount += isNew;
        break;
    case kMarkSpamAction:
        Current.Status = kInboxFolder;
        Current.Flags = kSpamFlag;
        Results.NewSpamCount += isNew;
        Results.NewCount += isNew;
        break;
    case kKillAction:
    case kComplainAndKillAction:
    case kErrorAndKillAction:
        Current.Status = kKilledFolder;
        Current.Flags = kSpamFlag;
        break;
    default:
        // Ignored: stored in the inbox as it was read, uncounted.
        Current.Status = kInboxFolder;
        break;
    }

    bool killFailed = false;
    bool sendForKill = false;
    if (kill) {
        SetStatus(Text("CheckKilling", {n}));
        if (DeleteOnServer(number, uidl)) {
            ++Results.AutoKilledCount;
            ++Results.KilledCount;
            sendForKill = action != kKillAction;
        } else {
            SetStatus(Text("CheckKillFailed", {n}), true);
            ++Results.ErrorCount;
            kill = false;
            killFailed = true;
            Current.Status = kInboxFolder;
            Current.Flags = kSpamFlag;
            Results.NewSpamCount += isNew;
            Results.NewCount += isNew;
        }
    }

    if (readAgain) {
        if (kill && !Batch.SaveACopyOfKilledMessages)
            DeleteUidlEntry(uidl);
        CurrentPosition = oldPosition;
        OnMainThread([&] { Host.RemoveMessage(*Inbox, CurrentPosition); });
    }
    if (kill && !Batch.SaveACopyOfKilledMessages) {
        if (sendForKill)
            SendForKill(action, outcome.ActionExtInfo);
        return true;
    }
    if (!sendForKill && !killFailed) {
        Wait(uidl, isNew);
        return true;
    }
    // What goes on about the message needs its position.
    OnMainThread([&] { Host.StoreNewMessages(*Inbox, std::span(&Current, 1)); });
    CurrentPosition = Current.Position;
    if (isNew)
        AddUidlEntry(uidl);
    // Stored before anything goes out: after a crash the next check finds the killed
    // record and sends nothing again.
    if (sendForKill)
        FlagSent(SendForKill(action, outcome.ActionExtInfo));
    if (killFailed) {
        RekillNumbers[uidl] = TRekill{number, isNew};
        RekillRequest.AddKill(TKillMessagePara{uidl, static_cast<std::int32_t>(CurrentPosition),
                                               static_cast<std::int8_t>(action), outcome.ActionExtInfo});
    }
    return true;
}

void TCheckAccount::Wait(const std::string& uidl, bool isNew)
{
    WaitingBytes += HeldBytes(Current);
    if (Waiting.empty())
        OldestWaiting = std::chrono::steady_clock::now();
    Waiting.push_back(std::move(Current));
    if (isNew)
        WaitingNewUidls.push_back(uidl);
    if (Waiting.size() >= kStoreGroupMessages || WaitingBytes >= kStoreGroupBytes)
        StoreWaiting();
}

void TCheckAccount::StoreWaiting()
{
    if (Waiting.empty())
        return;
    std::vector<TMessageRecord> group;
    std::vector<std::string> newUidls;
    group.swap(Waiting);
    newUidls.swap(WaitingNewUidls);
    WaitingBytes = 0;
    OnMainThread([&] { Host.StoreNewMessages(*Inbox, group); });
    // The records before their UIDL entries: after a crash a stored record without its
    // entry only gets the entry, while an entry without its record would lose the message.
    AddUidlEntries(newUidls);
}

void TCheckAccount::LeftoverKills()
{
    for (const TKillMessagePara& kill : Request.KillMessages()) {
        if (CancelIfTerminating())
            return;
        CurrentPosition = kill.MessagePosition < 0 ? -1 : Inbox->CurrentPositionOf(kill.Uidl, kill.MessagePosition);
        DeleteUidlEntry(kill.Uidl);
        if (CurrentPosition >= 0)
            OnMainThread([&] { Host.MarkKilled(*Inbox, CurrentPosition); });
    }
}

void TCheckAccount::SendRequested()
{
    SendRequestedComplaints();
    if (Results.Cancelled)
        return;
    ForwardRequested();
}

void TCheckAccount::SendRequestedComplaints()
{
    if (!Request.HasComplaints())
        return;
    const bool relay = Batch.UseSMTPRelayWhenComplains;
    Outgoing().ConnectOutgoing(relay);
    if (!Sender->Usable(relay))
        return;
    for (const TSendComplaintMessagePara& complaint : Request.SendComplaintMessages()) {
        if (CancelIfTerminating())
            return;
        TComplaintsFile file(complaint.TemplateFile);
        file.Load();
        if (file.Description.empty())
            continue;
        const bool error = complaint.IsErrorMessage;
        if (!ReadStored(complaint.MessagePosition)) {
            SetStatus(Text(error ? "SendErrorMessageFailed" : "SendComplaintFailed", {complaint.Recipients}), true);
            ++Results.ErrorCount;
            continue;
        }
        if (Sender->SendRequestedComplaint(error, file, relay, complaint.Recipients, Current))
            FlagSent(error ? kErrorMessageSentFlag : kComplaintSentFlag);
    }
}

void TCheckAccount::ForwardRequested()
{
    for (const TForwardMessagePara& forward : Request.ForwardMessages()) {
        if (CancelIfTerminating())
            return;
        Outgoing().ConnectOutgoing(forward.UseSMTPRelay);
        if (!Sender->Usable(forward.UseSMTPRelay))
            continue;
        if (!ReadStored(forward.MessagePosition)) {
            SetStatus(Text("SendForwardFailed", {forward.To}), true);
            ++Results.ErrorCount;
            continue;
        }
        Sender->ForwardStoredMessage(Current, forward.To, forward.Cc, forward.UseSMTPRelay, forward.ReportSpam,
                                     forward.IncludeAttachments);
    }
}

std::uint16_t TCheckAccount::SendForKill(std::uint8_t action, std::uint16_t recipients)
{
    const bool relay = Batch.UseSMTPRelayWhenComplains;
    TMailSender& sender = Outgoing();
    sender.ConnectOutgoing(relay);
    if (!sender.Usable(relay))
        return 0;
    if (action == kErrorAndKillAction) {
        const TComplaintsFile& error = Batch.ErrorMessageTemplate;
        const bool sent =
            !error.Description.empty() && sender.SendAutomaticComplaint(true, error, recipients, relay, Current);
        return sent ? kErrorMessageSentFlag : 0;
    }
    // To the user the sender and reply bits, to the administrators the others.
    bool sent = false;
    if (!Batch.ComplainToUserTemplate.Description.empty())
        sent = sender.SendAutomaticComplaint(false, Batch.ComplainToUserTemplate, recipients & 0x03, relay, Current);
    if (!Batch.ComplainToAdminTemplate.Description.empty() &&
        sender.SendAutomaticComplaint(false, Batch.ComplainToAdminTemplate, recipients & 0x1C, relay, Current))
        sent = true;
    return sent ? kComplaintSentFlag : 0;
}

void TCheckAccount::FlagSent(std::uint16_t flags)
{
    if (!flags)
        return;
    // Noted on disk first: a crash before the flag is written leaves the note, and the
    // next check puts the flag on (RestoreSentFlags).
    SentNoted = TSentComplaintsFile(Request.AccountId).Add({Current.Uidl(), flags}) || SentNoted;
    OnMainThread([&] { Host.AddFlags(*Inbox, CurrentPosition, flags); });
}

void TCheckAccount::RestoreSentFlags()
{
    const TSentComplaintsFile sent(Request.AccountId);
    std::unordered_map<std::string, std::uint16_t> flagsByUidl;
    for (const TSentComplaintsFile::TEntry& entry : sent.Read())
        flagsByUidl[entry.Uidl] |= entry.Flags;
    // One scan of every folder (the message was killed, or moved since) for the records.
    std::vector<std::pair<std::int64_t, std::uint16_t>> found;
    Inbox->ResetView();
    TMessageRecord record;
    while (!flagsByUidl.empty() && !Inbox->AtEnd()) {
        Inbox->ReadNextSelected(record, kReadRuleDescription);
        if (!Inbox->Stream.Good() || !record.IsValid())
            break;
        if (const auto it = flagsByUidl.find(record.Uidl()); it != flagsByUidl.end()) {
            if ((record.Flags & it->second) != it->second)
                found.emplace_back(record.Position, it->second);
            flagsByUidl.erase(it);
        }
        Inbox->GoToNext();
    }
    Inbox->ResetView();
    for (const auto& [position, flags] : found) {
        CurrentPosition = position;
        OnMainThread([&, flags = flags] { Host.AddFlags(*Inbox, CurrentPosition, flags); });
    }
    // The flags reach the disk before the note goes.
    Inbox->Flush();
    SyncToDisk(Inbox->FileName);
    sent.Clear();
}

bool TCheckAccount::ReadStored(std::int64_t position)
{
    CurrentPosition = position;
    Current = TMessageRecord();
    if (position < 0)
        return false;
    Inbox->ReadAt(Current, position);
    return Inbox->Stream.Good() && Current.IsValid();
}

TMailSender& TCheckAccount::Outgoing()
{
    if (!Sender)
        Sender = std::make_unique<TMailSender>(Account, Batch.MailProxy, Abort, Results,
                                               [this](const std::string& text, bool error) { SetStatus(text, error); });
    return *Sender;
}

bool TCheckAccount::DeleteOnServer(int number, const std::string& uidl)
{
    if (!Pop3->Delete(number))
        return false;
    DeletedInSession = true;
    Deleted.emplace_back(number, uidl);
    return true;
}

void TCheckAccount::RekillUncommitted()
{
    for (const auto& [number, uidl] : Deleted) {
        RekillNumbers[uidl] = TRekill{number, false, true};
        RekillRequest.AddKill(TKillMessagePara{uidl, -1, kKillAction, 0});
    }
    Deleted.clear();
}

void TCheckAccount::RekillPass()
{
    OpenFiles();
    if (!OpenPop3(false))
        return;
    const int count = CountMessages();
    if (count < 0)
        return;
    FillUidlListing(count);
    for (int i = count; i >= 1; --i) {
        if (Terminating())
            return;
        const std::string uidl = UidlOf(i);
        if (!uidl.empty())
            Rekill(i, uidl);
    }
}

void TCheckAccount::Rekill(int number, const std::string& uidl)
{
    std::int32_t position;
    std::uint16_t recipients;
    const std::int8_t action = RekillRequest.FindKill(uidl, position, recipients);
    if (action < 0 || !Pop3->Delete(number))
        return;
    DeletedInSession = true;
    const TRekill& first = RekillNumbers[uidl];
    SetStatus(Text("CheckRekilled", {std::to_string(first.Number)}));
    if (first.Uncommitted)
        return;
    if (Known.Find(uidl) >= 0)
        KillKnown(uidl, position, action, recipients);
    ++Results.AutoKilledCount;
    ++Results.KilledCount;
    --Results.ErrorCount;
    if (first.CountedAsNewSpam) {
        --Results.NewSpamCount;
        --Results.NewCount;
    }
}

bool TCheckAccount::TearDown()
{
    Inbox.reset();
    Uidls.reset();
    Sender.reset();
    // QUIT commits the deletions: the records of what was deleted (and the flags of
    // the complaints about it) are on disk before, or a power cut would lose them.
    if ((DeletedInSession && Pop3 && Pop3->Connected()) || SentNoted) {
        SyncToDisk(InboxFilePath(Request.AccountId));
        SyncToDisk(UidlFilePath(Request.AccountId));
        SyncToDisk(HomePath(kMailFolder));
    }
    // Every flag noted is in the inbox file on disk now: the notes are done with.
    if (SentNoted)
        TSentComplaintsFile(Request.AccountId).Clear();
    DeletedInSession = SentNoted = false;
    bool committed = !Pop3;
    if (Pop3 && Pop3->Connected()) {
        committed = Pop3->Quit();
        // Found out of step before QUIT went: nothing of the session took effect.
        if (Pop3->Error() == TMailError::OutOfStep)
            Unexpected(Pop3->ErrorText());
    }
    Pop3.reset();
    return committed;
}

void TCheckAccount::Unexpected(const std::string& text)
{
    SetStatus(text, true);
    ++Results.ErrorCount;
}

void TCheckAccount::Unexpected(const std::exception& e)
{
    // Our own exception speaks Chinese; the library's ones do not.
    const auto* cannotOpen = dynamic_cast<const ECannotOpenFile*>(&e);
    Unexpected(cannotOpen ? std::string(cannotOpen->what()) : Text("CheckUnexpectedError"));
}

bool TCheckAccount::Terminating()
{
    return isInterruptionRequested();
}

bool TCheckAccount::CancelIfTerminating()
{
    if (!Terminating())
        return false;
    Results.Cancelled = 1;
    return true;
}

void TCheckAccount::SetStatus(const std::string& text, bool error)
{
    StatusText = text;
    if (QThread::currentThread() == thread()) {
        Host.ShowStatus(Request.AccountId, text, error);
        return;
    }
    // Only shown, so the thread goes on without waiting. The texts of a short while
    // are shown together (a wake-up of the main thread for each message cost more than
    // its reading), in the order they were set, all before the end-of-thread handler.
    {
        std::lock_guard lock(StatusLock);
        WaitingStatus.emplace_back(text, error);
        if (StatusGroupOpen)
            return;
        StatusGroupOpen = true;
    }
    QMetaObject::invokeMethod(
        this, [this] { QTimer::singleShot(kStatusGroupWait, this, &TCheckAccount::ShowWaitingStatus); },
        Qt::QueuedConnection);
}

void TCheckAccount::ShowWaitingStatus()
{
    std::vector<std::pair<std::string, bool>> texts;
    {
        std::lock_guard lock(StatusLock);
        texts.swap(WaitingStatus);
        StatusGroupOpen = false;
    }
    for (const auto& [text, error] : texts)
        Host.ShowStatus(Request.AccountId, text, error);
}

void TCheckAccount::OnMainThread(const std::function<void()>& work)
{
    // The main thread's work may concern them; StoreWaiting empties the group before
    // it comes back here.
    StoreWaiting();
    if (QThread::currentThread() == thread())
        work();
    else
        QMetaObject::invokeMethod(this, work, Qt::BlockingQueuedConnection);
}

void TCheckAccount::Ended()
{
    ShowWaitingStatus();
    if (CheckFlag && (Results.ServerMessageCount == 0 || Request.ClearServerInbox) && Results.NoFailure())
        TUidlFile(Request.AccountId).Clear();
    WriteSummary();
    ShowNewMailPrompt();
    CollectSoundsAndPrograms();
    Host.CheckEnded(Request.AccountId, Results);
    deleteLater();
}

void TCheckAccount::WriteSummary()
{
    std::string newMail, killed;
    if (CheckFlag) {
        newMail = Results.NewCount < 1 ? Text("CheckNoNewMail")
                                       : Text("CheckNewMail", {std::to_string(Results.NewCount)});
        if (Results.KilledCount > 0)
            killed = Text("CheckKilled", {std::to_string(Results.KilledCount)});
    }
    auto piece = [](const std::string& name, std::int32_t count) {
        return count > 0 ? Text(name, {std::to_string(count)}) : std::string();
    };
    const std::string complaints = piece("CheckComplaintsSent", Results.ComplaintsSentCount) +
                                   piece("CheckErrorMessagesSent", Results.ErrorMessagesSentCount);
    const std::string forwarded = piece("CheckForwarded", Results.ForwardedCount);

    std::string pieces;
    switch (Kind) {
    case TCheckRequestKind::Forwarding:
        pieces = forwarded;
        break;
    case TCheckRequestKind::Complaints:
        pieces = complaints;
        break;
    case TCheckRequestKind::Clearing:
    case TCheckRequestKind::Killing:
        pieces = killed;
        break;
    case TCheckRequestKind::Checking:
        pieces = newMail + killed + complaints + forwarded;
        break;
    }

    const std::string& name = Account.AccountName;
    std::string status, log;
    bool error = true;
    if (Results.NoFailure()) {
        error = false;
        status = Text(KindText("CheckDone", Kind)) + pieces;
        log = Text(KindText("CheckDoneLog", Kind), {name}) + pieces;
    } else if (Results.ConnectFailed) {
        status = Text("CheckConnectFailed");
        log = Text("CheckConnectFailedLog", {name});
    } else if (Results.LoginFailed) {
        status = Text("CheckLoginFailed");
        log = Text("CheckLoginFailedLog", {name});
    } else if (Results.Cancelled) {
        status = Text(KindText("CheckCancelled", Kind)) + pieces;
        log = Text(KindText("CheckCancelledLog", Kind), {name}) + pieces;
    } else {
        status = Text(KindText("CheckFailed", Kind)) + pieces;
        log = Text(KindText("CheckFailedLog", Kind), {name}) + pieces;
    }
    StatusText = status;
    Host.ShowStatus(Request.AccountId, StatusText, error);
    Host.WriteLog(log, error);
}

void TCheckAccount::ShowNewMailPrompt()
{
    if (Results.NewCount <= 0 || !Host.NewMailPromptAllowed())
        return;
    if (Host.NewMailPromptOpen() || (Host.HiddenInTray() && Batch.PopupMessageBoxWhenNewMailComes))
        Host.AddNewMailPromptLine(
            Text("CheckNewMailPrompt", {Account.AccountName, std::to_string(Results.NewCount)}));
}

void TCheckAccount::CollectSoundsAndPrograms()
{
    const TGeneralAccountProperties& general = Account.General;
    const struct {
        TMailEvent Event;
        std::int32_t Count;
    } events[] = {{SuspiciousMailEvent, Results.NewSuspiciousCount},
                  {SpamEvent, Results.NewSpamCount},
                  {FriendMailEvent, Results.NewFromFriendsCount},
                  {NewMailEvent, Results.NewCount},
                  {KilledMailEvent, Results.AutoKilledCount}};
    bool soundChosen = false;
    bool choicesSupplied = false;
    bool runMailProgram = false;
    bool browseWebpage = false;
    for (const auto& [event, count] : events) {
        if (count <= 0)
            continue;
        const TGeneralAccountProperties::TEventBlock& block = general.Events[event];
        const std::string sound = general.SoundFile(event);
        const bool mayAddSound = event != NewMailEvent || !soundChosen;
        if (Batch.EnableSounds && block.PlaySound && !sound.empty() && mayAddSound) {
            Results.AddSoundFile(sound);
            soundChosen = soundChosen || event == SuspiciousMailEvent || event == SpamEvent ||
                          event == FriendMailEvent;
        }
        if (!choicesSupplied) {
            choicesSupplied = true;
            runMailProgram = block.RunMailProgram;
            browseWebpage = block.BrowseWebpage;
        }
    }
    if (runMailProgram && !general.MailProgram.empty())
        Results.AddProgram(general.MailProgram);
    if (browseWebpage && !Account.Webpage.empty())
        Results.AddProgram(CodePageToUtf8(Account.Webpage));
}
