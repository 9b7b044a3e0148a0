#pragma once
#include "checking/abort_signal.h"
#include "checking/check_account_paras.h"
#include "checking/check_account_results.h"
#include "checking/check_batch_settings.h"
#include "checking/known_uidls.h"
#include "checking/mail_sender.h"
#include "checking/pop3_client.h"
#include "storage/account_record.h"
#include "storage/message_record.h"

#include <QThread>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class TCheckHost;
class TFiltersDllProxy;
class THtmlFormatMail;
class TMessageReader;
class TInboxFile;
class TUidlFile;

// The check of one account on a worker thread: a POP3 session that reads and classifies
// new messages, kills messages on the server (complaining or sending an error message
// first when the rule asks) and reads known ones again; then the requested complaints,
// error messages and forwards; a second session at the end retries the kills that
// failed. Everything shown or stored goes through the host on the main thread; new
// messages and status texts go there in groups.
//
// Made on the main thread (which writes the start line and tells the host), then
// started with start(). When the body has returned, the end-of-thread handler writes the
// summary on the main thread, hands the results to the host and frees the object.
class TCheckAccount : public QThread {
    Q_OBJECT
public:
    // The batch settings and the host must outlive the thread.
    TCheckAccount(TCheckHost& host, const TCheckBatchSettings& batch, const TCheckAccountParas& request);
    ~TCheckAccount() override;

    std::int32_t AccountId() const { return Request.AccountId; }
    const std::string& AccountName() const { return Account.AccountName; }

    // Safe from any thread. The thread stops at its next check point.
    // Takes effect between two steps, and cuts a message being read short at once.
    void RequestTerminate();
    // Cuts a blocking network call short as well; the session then fails and ends.
    void AbortNetwork() { Abort.Abort(); }

protected:
    void run() override;

private:
    // A message whose kill failed in the main pass.
    struct TRekill {
        int Number = 0;
        bool CountedAsNewSpam = false;
        // Deleted in the main pass, but the session ended before QUIT committed it: the
        // server still holds the message, which is already counted and marked killed.
        bool Uncommitted = false;
    };

    void Session();
    void OpenFiles();
    // Connects and logs in; with statusTexts as the main pass does. False ends the session.
    bool OpenPop3(bool statusTexts);
    // Stat; -1 when it failed.
    int CountMessages();
    // False when the session cannot go on; the reason is shown once. After a reply that
    // could not be skipped, or a session out of step, the session is opened again.
    bool SessionUsable();
    // The last failure was one message's reply, too long or too slow, not the server gone.
    bool ReplyWasHostile() const;
    // Lists the session's UIDLs (count: the server's message count, for room); the sizes
    // are listed when first needed.
    void FillUidlListing(int count);
    // The message's size from the listing or the single command; -1 when unknown.
    std::int64_t SizeOf(int number);
    // The message's UIDL from the listing or the single command; empty when there is none.
    std::string UidlOf(int number);
    // From the listings alone: empty, and -1, when not listed.
    std::string_view ListedUidl(int number) const;
    // How many listed messages share their UIDL with another listed before them.
    int RepeatedUidlCount() const;
    std::int64_t ListedSize(int number) const;
    // How a message of the listed size (-1: unknown) is read in a read mode.
    struct TReadPlan {
        bool Whole = false; // RETR, else TOP with Lines
        bool HeadOnly = false; // whole asked for, but too large to hold
        std::int32_t Lines = 0;
        std::int64_t Expected = 0; // the reply's size, for its time limit
    };
    TReadPlan PlanRead(std::int64_t listed, std::uint8_t readMode, std::int32_t lines) const;
    // Sends the reads of the messages the loop takes next, when the server takes
    // pipelined commands, so that the server works on them while this one is classified.
    void ReadAhead(int number);
    void RequestedKill(int number, const std::string& uidl, std::int64_t knownPosition);
    // The per-message work of reading, classifying, killing and storing. False when the
    // session cannot go on (an attachment could not be saved).
    bool ProcessMessage(int number, const std::string& uidl, bool readAgain, std::int32_t oldPosition,
                        std::uint8_t readMode, std::int32_t lines);
    bool ReadMessage(int number, std::uint8_t readMode, std::int32_t lines, std::int32_t& size, std::string& raw);
    // The message in Current joins the group waiting to be stored (isNew: with a UIDL
    // entry); a full group is stored.
    void Wait(const std::string& uidl, bool isNew);
    // The waiting messages to the host in one call, then their UIDL entries.
    void StoreWaiting();
    void LeftoverKills();
    // The requested complaints and error messages, then the forwards.
    void SendRequested();
    void SendRequestedComplaints();
    void ForwardRequested();
    // What a kill with action 4 or 5 sends about Current; the flags to add to its record
    // (8 complaint, 16 error message), 0 when nothing went out.
    std::uint16_t SendForKill(std::uint8_t action, std::uint16_t recipients);
    // The flags of what was sent about the current message: noted in the account's
    // sent-complaints file, then added to its record.
    void FlagSent(std::uint16_t flags);
    // Adds the flags noted by a check that ended before it wrote them, then empties the note.
    void RestoreSentFlags();
    // The stored message at the position into Current; false when there is none.
    bool ReadStored(std::int64_t position);
    TMailSender& Outgoing();
    // DELE in the main pass, remembered until QUIT commits it.
    bool DeleteOnServer(int number, const std::string& uidl);
    // Hands the main pass's deletions that QUIT did not commit to the re-kill pass.
    void RekillUncommitted();
    void RekillPass();
    void Rekill(int number, const std::string& uidl);
    // Deletes the known UIDL's entry, marks its message killed and sends what the kill's
    // action asks for; position negative: looked up in the inbox file. False when the
    // message is not in the inbox file.
    bool KillKnown(const std::string& uidl, std::int64_t position, std::int8_t action, std::uint16_t recipients);
    void DeleteUidlEntry(const std::string& uidl);
    void AddUidlEntry(const std::string& uidl);
    void AddUidlEntries(const std::vector<std::string>& uidls);
    // A message not in the UIDL file whose record an earlier, interrupted session
    // stored: a killed one is only deleted again, another one only gets its UIDL entry.
    // False when no record holds the UIDL.
    bool FinishStored(int number, const std::string& uidl);
    // False when a POP3 session ended without its QUIT acknowledged (its deletions were
    // not committed).
    bool TearDown();
    void Unexpected(const std::string& text);
    // An exception that ended a session: its text when it is ours, else our own words.
    void Unexpected(const std::exception& e);
    bool Terminating();
    bool CancelIfTerminating();

    void SetStatus(const std::string& text, bool error = false);
    // On the main thread: the texts set since the last time.
    void ShowWaitingStatus();
    // Runs the work on the main thread and waits for it; the waiting messages are stored first.
    void OnMainThread(const std::function<void()>& work);

    // The end-of-thread handler, on the main thread.
    void Ended();
    void WriteSummary();
    void ShowNewMailPrompt();
    void CollectSoundsAndPrograms();

    TCheckHost& Host;
    const TCheckBatchSettings& Batch;
    TCheckAccountParas Request;
    // Taken before the session removes kills it carried out, so that the summary speaks
    // of the same work as the start line.
    const TCheckRequestKind Kind;
    TAccountRecord Account;
    TCheckAccountResults Results;
    TMessageRecord Current;
    std::int64_t CurrentPosition = -1;
    std::string StatusText;
    bool CheckFlag;
    const TFiltersDllProxy& Module; // made on the main thread, before the body runs
    std::string AccountAddress; // lower-cased
    std::string AttachmentsFolder;

    std::unique_ptr<TInboxFile> Inbox;
    std::unique_ptr<TUidlFile> Uidls;
    std::unique_ptr<THtmlFormatMail> HtmlFormat;
    std::unique_ptr<TMessageReader> Reader; // the session's, on HtmlFormat
    TKnownUidls Known;
    // By UIDL, of the records the inbox file held before the session's first new message.
    std::optional<std::unordered_map<std::string, std::uint8_t>> StoredFolders;
    TAbortSignal Abort;
    std::atomic<bool> ReadingMessage{false};
    std::unique_ptr<TPop3Client> Pop3;
    std::unique_ptr<TMailSender> Sender; // made on first need

    // The UIDL listing by message number, each number's entries in the order listed;
    // the UIDLs' bytes one after another, without a string each for many thousand.
    struct TListedUidl {
        int Number;
        std::uint32_t Offset, Length; // in ListedUidlBytes
    };
    std::vector<TListedUidl> UidlListing;
    std::string ListedUidlBytes;
    std::vector<std::pair<int, std::int64_t>> SizeListing; // number, size
    bool SizesListed = false;
    int NextAhead = 0; // the highest number not yet sent ahead or passed over
    std::map<std::string, TRekill> RekillNumbers;
    std::vector<std::pair<int, std::string>> Deleted; // number and UIDL
    bool DeletedInSession = false;                     // a DELE went out since the last QUIT
    bool SentNoted = false;                            // the sent-complaints file holds notes
    TCheckAccountParas RekillRequest;

    std::vector<TMessageRecord> Waiting;
    std::vector<std::string> WaitingNewUidls; // of the waiting messages that are new
    std::size_t WaitingBytes = 0;

    std::mutex StatusLock;
    std::vector<std::pair<std::string, bool>> WaitingStatus; // text, error
    bool StatusGroupOpen = false;
    std::chrono::steady_clock::time_point OldestWaiting;
};
