#pragma once
#include "checking/abort_signal.h"
#include "checking/mail_connection.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// One line of the UIDL listing: the text up to the first blank is the message number,
// the rest the UIDL; a line without a blank is all UIDL with number 0.
struct TUidlListEntry {
    int Number = 0;
    std::string Uidl;
};

// A POP3 (RFC 1939) client for a worker thread, using only the commands a check needs:
// USER/PASS or APOP, STAT, UIDL, LIST (all or n), TOP n L, RETR n, DELE n, QUIT (and STLS to turn
// TLS on, CAPA to learn whether the server takes pipelined commands). Every call blocks; each returns false on failure and leaves Error and
// ErrorText (the reason in our own words, with the server's -ERR line after them). A refused command
// (Error Reply, TooLarge) keeps the session; any other failure has closed it, so every
// later command fails at once with Closed. Passwords never appear in any text.
//
// A session out of step (OutOfStep, closed without QUIT, so that none of its deletions takes
// effect): a line where a status line is due that is neither +OK nor -ERR; bytes that come
// while no reply is due (found before each command and after each reply that leaves none
// due); a message text that begins with a status line. With pipelining every TOP and RETR
// goes out with a LIST of the same number, whose reply must follow the message's: a reply
// shifted by a stray line cannot pass for the message asked for.
//
// A session: Connection().SetProxy/SetConnectTimeout/SetReadTimeout, Connect (a failure
// is a connection failure, TLS ones included), Login (a failure is a login failure),
// then the commands, and Quit however the session went.
class TPop3Client {
public:
    // The signal must outlive the client.
    explicit TPop3Client(TAbortSignal& abort);

    // Proxy and time-outs are set here before Connect.
    TMailConnection& Connection() { return Link; }

    // Connects and reads the greeting. With secure, port 995 speaks TLS from the start and
    // any other port is upgraded with STLS right after the greeting.
    bool Connect(const std::string& host, int port, bool secure);
    const std::string& Greeting() const { return GreetingLine; }
    // USER and PASS, or with apop the APOP command with the MD5 of the greeting's
    // timestamp and the password.
    bool Login(const std::string& user, const std::string& password, bool apop);

    bool Stat(int& count, std::int64_t& size);
    // Fails when the server refuses the command (no UIDL support).
    bool UidlListing(std::vector<TUidlListEntry>& entries);
    // The same, each entry handed over as it comes (to be dropped after a failure).
    bool UidlListing(const std::function<void(int number, std::string_view uidl)>& each);
    // The text after the first blank of the reply (empty when there is none).
    bool Uidl(int number, std::string& uidl);
    bool List(int number, std::int64_t& size);
    // LIST without a number: the size of every message, by number. Lines that do not read
    // as a number and a size are left out.
    bool SizeListing(std::vector<std::pair<int, std::int64_t>>& sizes);
    // The message, or its headers and first lines, as CR LF lines, dot-unstuffed. Text
    // beyond maxBytes is a TooLarge failure (the rest is read and dropped, so the session
    // goes on, unless the reply runs on 16 MiB past the limit: then the connection is
    // closed). The reply must end within the read time-out plus the time expectedBytes
    // take at the slowest rate still taken for a working link, and keep that rate over
    // the connection's rate window (TooSlow, closed); expectedBytes 0: expect maxBytes. A
    // line over the line limit fails the reply alone (LineTooLong).
    bool Top(int number, int lines, std::size_t maxBytes, std::string& text, std::int64_t expectedBytes = 0);
    bool Retrieve(int number, std::size_t maxBytes, std::string& text, std::int64_t expectedBytes = 0);
    bool Delete(int number);

    // CAPA: whether the server takes pipelined commands (RFC 2449). A refusal leaves the
    // session as it was, without pipelining.
    bool AskCapabilities();
    // With pipelining, queues the Top or Retrieve with these arguments to go before its
    // turn, so that the server works on it meanwhile; that call then only reads the reply,
    // dropping the replies of reads sent before it. Any other command first takes the
    // replies in and keeps them for their calls. At most kMaxAhead at a time: false when
    // there is no room. SendAhead sends what is queued in one write; any other call sends
    // it first as well.
    static constexpr std::size_t kMaxAhead = 3;
    std::size_t AheadRoom() const { return PipeliningOffered ? kMaxAhead - Ahead.size() : 0; }
    bool TopAhead(int number, int lines, std::size_t maxBytes, std::int64_t expectedBytes);
    bool RetrieveAhead(int number, std::size_t maxBytes, std::int64_t expectedBytes);
    bool SendAhead();
    // Set while the reply of a Top or Retrieve is read, one sent ahead included, for a
    // stop that cuts such a read short. The flag must outlive the client.
    void SetReadingFlag(std::atomic<bool>& flag) { Reading = &flag; }
    // QUIT (which commits the deletions) and disconnect; true when the server
    // acknowledged it, so the deletions took effect.
    bool Quit();
    void Disconnect();
    bool Connected() const { return Link.Connected(); }

    TMailError Error() const { return LastError; }
    const std::string& ErrorText() const { return LastErrorText; }

private:
    // A TOP or RETR: its command line, and whether the LIST that checks its reply went with it.
    struct TRead {
        int Number = 0;
        std::string Command;
        bool Checked = false;
        std::size_t MaxBytes = 0;
        std::int64_t ExpectedBytes = 0;
    };

    // Sends the command and reads its status line; the text after "+OK " goes to reply.
    // With block, a +OK is followed by lines that the caller reads, and ends with EndReply.
    bool Command(const std::string& command, std::string& reply, bool block = false);
    // Sends command lines whose replies are due from then on (replies: how many).
    bool Send(const std::string& lines, int replies);
    // A reply read to its end, or skipped to it. False when that leaves none due and
    // bytes came meanwhile.
    bool EndReply();
    bool OutOfStep();
    // One status line; false unless it starts with "+OK" (a refusal with "-ERR" keeps
    // the session). With block, a line too long to read is out of step: whether lines
    // follow is unknown.
    bool ReadStatusLine(std::string& line, bool block = false);
    bool ReadMultiLine(std::size_t maxBytes, std::int64_t expectedBytes, std::string& text);
    // The same, each line handed over as it comes; after a failure the lines handed over
    // before it are to be dropped.
    bool ReadLines(std::size_t maxBytes, std::int64_t expectedBytes,
                   const std::function<void(std::string_view line)>& each);
    // The command lines that ask for the read.
    static std::string CommandLines(const TRead& read);
    // A Top or Retrieve: its reply, from ahead when it was sent ahead.
    bool MessageCommand(const TRead& read, std::string& text);
    // The status line and the lines of a message reply, then the reply of its LIST, the
    // reading flag set meanwhile.
    bool ReadMessageReply(const TRead& read, std::string& text);
    // The reply of the LIST sent with a read (refused: whether the read was).
    bool ReadCheck(int number, bool refused);
    bool QueueAhead(const TRead& read);
    // Reads the replies sent ahead that are still due and keeps them. False when the
    // connection failed meanwhile.
    bool TakeAheadIn();
    // A listing's command (UIDL, LIST, CAPA) and each of its lines as it comes; after a
    // failure the lines handed over are to be dropped.
    bool Listing(const char* command, const std::function<void(std::string_view line)>& each);
    bool Fail(TMailError error, const std::string& text);
    bool FailFromConnection();

    TMailConnection Link;
    std::string GreetingLine;
    TMailError LastError = TMailError::None;
    std::string LastErrorText;
    bool PipeliningOffered = false;
    std::atomic<bool>* Reading = nullptr;

    struct TAhead {
        TRead Read;
        bool Taken = false; // the reply is in: the result below
        TMailError Error = TMailError::None;
        std::string ErrorText;
        std::string Text;
    };
    std::deque<TAhead> Ahead; // in the order queued
    std::string Unsent; // the command lines queued and not yet sent
    int UnsentReplies = 0;
    int Due = 0; // replies sent for and not yet read to their end
};
