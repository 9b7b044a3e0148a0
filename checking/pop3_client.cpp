/*
 * Carries out the POP3 client by counting replies: Send adds to Due the number of replies its
 * lines ask for, and EndReply takes one off as each reply is read to its end. Bytes that arrive
 * while no reply is due, or a line that cannot be the reply expected, put the session out of step,
 * which abandons the link. Top and Retrieve go through MessageCommand. It either reads a reply
 * that was queued ahead, or sends the command (with a checking LIST when pipelining) and reads the
 * reply. Reads queued ahead wait in Unsent until SendAhead or any other command writes them. Every
 * other command first takes their replies in with TakeAheadIn and keeps them in Ahead. Multi-line
 * replies pass through ReadLines, which unstuffs dots, limits the bytes kept and sets a deadline
 * for the reply.
 */
#include "checking/pop3_client.h"

#include "app/string_table.h"

#include <QCryptographicHash>

#include <algorithm>
#include <charconv>

namespace {

// The parse must use at least one character and stop at the end or at a blank, so "12 345" gives
// 12 and "12abc" fails. A leading minus is accepted, which is why callers check the range.
bool ParseInt64(std::string_view text, std::int64_t& value)
{
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && ptr != text.data() && (ptr == end || *ptr == ' ');
}

// The words of a reply, split at blanks.
std::vector<std::string> Words(const std::string& text)
{
    std::vector<std::string> words;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find(' ', pos);
        if (end == std::string::npos)
            end = text.size();
        // Runs of blanks give no empty words: "1  200" gives {"1", "200"}.
        if (end > pos)
            words.push_back(text.substr(pos, end - pos));
        pos = end + 1;
    }
    return words;
}

// How far past the caller's limit a reply is read and dropped to keep the session.
constexpr std::size_t kMaxSkippedBytes = 16 * 1024 * 1024;

// Outside text must not end a command line early and start another one.
bool FitsOnOneLine(const std::string& text)
{
    // The explicit length 3 keeps the NUL in the search set; a plain literal would end at it.
    return text.find_first_of(std::string("\r\n\0", 3)) == std::string::npos;
}

} // namespace

TPop3Client::TPop3Client(TAbortSignal& abort) : Link(abort) {}

bool TPop3Client::Fail(TMailError error, const std::string& text)
{
    LastError = error;
    LastErrorText = text;
    return false;
}

bool TPop3Client::FailFromConnection()
{
    return Fail(Link.Error(), Link.ErrorText());
}

bool TPop3Client::Connect(const std::string& host, int port, bool secure)
{
    LastError = TMailError::None;
    LastErrorText.clear();
    GreetingLine.clear();
    PipeliningOffered = false;
    Disconnect();
    // Only port 995 starts in TLS. A secure session on 110, for example, upgrades with STLS.
    bool implicitTls = secure && port == 995;
    if (!Link.Connect(host, port, implicitTls))
        return FailFromConnection();
    // The greeting is a reply that comes unasked, so one is due. EndReply below brings Due to
    // zero, and any extra bytes then put the session out of step.
    Due = 1;
    if (!ReadStatusLine(GreetingLine)) {
        Disconnect();
        return false;
    }
    if (!EndReply())
        return false;
    std::string reply;
    if (secure && !implicitTls) {
        // STLS is read to its end, with Due back to zero, before the handshake starts.
        if (!Command("STLS", reply)) {
            Disconnect();
            return false;
        }
        if (!Link.StartTls())
            return FailFromConnection();
    }
    return true;
}

bool TPop3Client::Login(const std::string& user, const std::string& password, bool apop)
{
    // Checked before anything is sent, so a line break in a password cannot add a second command.
    if (!FitsOnOneLine(user) || !FitsOnOneLine(password))
        return Fail(TMailError::Reply, LoadNamedText("MailCredentialsLineBreak"));
    std::string reply;
    if (!apop)
        return Command("USER " + user, reply) && Command("PASS " + password, reply);
    std::size_t open = GreetingLine.find('<');
    std::size_t close = open == std::string::npos ? open : GreetingLine.find('>', open);
    // When there is no '<', close is set to npos as well, so one test covers both brackets.
    if (close == std::string::npos)
        return Fail(TMailError::Reply, LoadNamedText("Pop3NoApopTimestamp"));
    // The brackets are kept: a greeting "+OK ready <1.2@host>" gives "<1.2@host>", which is hashed
    // with the password and sent as lower-case hex.
    std::string timestamp = GreetingLine.substr(open, close - open + 1);
    QByteArray digest = QCryptographicHash::hash(QByteArray::fromStdString(timestamp + password),
                                                 QCryptographicHash::Md5).toHex();
    return Command("APOP " + user + " " + digest.toStdString(), reply);
}

bool TPop3Client::Stat(int& count, std::int64_t& size)
{
    count = -1;
    size = 0;
    std::string reply;
    if (!Command("STAT", reply))
        return false;
    std::vector<std::string> words = Words(reply);
    std::int64_t n = 0;
    // Command stripped the "+OK ", so the error text puts it back in front of the reply it quotes.
    if (words.size() < 2 || !ParseInt64(words[0], n) || !ParseInt64(words[1], size) || n < 0 || n > 0x7fffffff)
        return Fail(TMailError::Reply, FormatText(LoadNamedText("MailUnreadableReply"), {"+OK " + reply}));
    count = static_cast<int>(n);
    return true;
}

bool TPop3Client::Listing(const char* command, const std::function<void(std::string_view line)>& each)
{
    std::string reply;
    if (!Command(command, reply, true))
        return false;
    // Listings may hold up to 64 lines of the longest length. The deadline is reckoned for 1 MiB.
    const bool read = ReadLines(TMailConnection::kMaxLineLength * 64, 1024 * 1024, each);
    // read is tested last, so EndReply still runs after a TooLarge listing and the session goes
    // on.
    return Link.Connected() && EndReply() && read;
}

bool TPop3Client::UidlListing(std::vector<TUidlListEntry>& entries)
{
    entries.clear();
    if (UidlListing([&](int number, std::string_view uidl) { entries.push_back({number, std::string(uidl)}); }))
        return true;
    // No part of a listing is kept after a failure.
    entries.clear();
    return false;
}

bool TPop3Client::UidlListing(const std::function<void(int number, std::string_view uidl)>& each)
{
    return Listing("UIDL", [&](std::string_view line) {
        std::size_t blank = line.find(' ');
        if (blank == std::string_view::npos) {
            each(0, line);
            return;
        }
        std::int64_t n = 0;
        // "7 abc" gives (7, "abc"). "x abc", or a number outside 1 to INT_MAX, gives (0, "abc").
        each(ParseInt64(line.substr(0, blank), n) && n > 0 && n <= 0x7fffffff ? static_cast<int>(n) : 0,
             line.substr(blank + 1));
    });
}

bool TPop3Client::SizeListing(std::vector<std::pair<int, std::int64_t>>& sizes)
{
    sizes.clear();
    if (Listing("LIST", [&](std::string_view line) {
            std::vector<std::string> words = Words(std::string(line));
            std::int64_t n = 0, size = 0;
            // Lines that cannot be read are left out without failing the listing.
            if (words.size() >= 2 && ParseInt64(words[0], n) && n > 0 && n <= 0x7fffffff &&
                ParseInt64(words[1], size) && size >= 0)
                sizes.emplace_back(static_cast<int>(n), size);
        }))
        return true;
    sizes.clear();
    return false;
}

bool TPop3Client::Uidl(int number, std::string& uidl)
{
    uidl.clear();
    std::string reply;
    if (!Command("UIDL " + std::to_string(number), reply))
        return false;
    // A reply "3 XYZ" gives "XYZ".
    std::size_t blank = reply.find(' ');
    if (blank != std::string::npos)
        uidl = reply.substr(blank + 1);
    return true;
}

bool TPop3Client::List(int number, std::int64_t& size)
{
    size = -1;
    std::string reply;
    if (!Command("LIST " + std::to_string(number), reply))
        return false;
    std::vector<std::string> words = Words(reply);
    // Only the size is checked; the number in words[0] is not compared with the one asked for.
    if (words.size() < 2 || !ParseInt64(words[1], size) || size < 0) {
        size = -1;
        return Fail(TMailError::Reply, FormatText(LoadNamedText("MailUnreadableReply"), {"+OK " + reply}));
    }
    return true;
}

namespace {

std::string TopCommand(int number, int lines)
{
    return "TOP " + std::to_string(number) + " " + std::to_string(lines);
}

std::string RetrieveCommand(int number)
{
    return "RETR " + std::to_string(number);
}

} // namespace

bool TPop3Client::Top(int number, int lines, std::size_t maxBytes, std::string& text, std::int64_t expectedBytes)
{
    // A direct read is checked with LIST only when the server offered pipelining. Reads queued
    // ahead always are, as QueueAhead has no room without it.
    return MessageCommand({number, TopCommand(number, lines), PipeliningOffered, maxBytes, expectedBytes}, text);
}

bool TPop3Client::Retrieve(int number, std::size_t maxBytes, std::string& text, std::int64_t expectedBytes)
{
    return MessageCommand({number, RetrieveCommand(number), PipeliningOffered, maxBytes, expectedBytes}, text);
}

bool TPop3Client::TopAhead(int number, int lines, std::size_t maxBytes, std::int64_t expectedBytes)
{
    return QueueAhead({number, TopCommand(number, lines), true, maxBytes, expectedBytes});
}

bool TPop3Client::RetrieveAhead(int number, std::size_t maxBytes, std::int64_t expectedBytes)
{
    return QueueAhead({number, RetrieveCommand(number), true, maxBytes, expectedBytes});
}

std::string TPop3Client::CommandLines(const TRead& read)
{
    // For number 4, checked: "RETR 4\r\nLIST 4\r\n", which asks for two replies.
    std::string lines = read.Command + "\r\n";
    if (read.Checked)
        lines += "LIST " + std::to_string(read.Number) + "\r\n";
    return lines;
}

bool TPop3Client::QueueAhead(const TRead& read)
{
    // AheadRoom is zero without pipelining or with kMaxAhead reads queued.
    if (AheadRoom() == 0 || !Link.Connected())
        return false;
    Unsent += CommandLines(read);
    // Queued reads are always checked, so each asks for two replies.
    UnsentReplies += 2;
    Ahead.emplace_back().Read = read;
    return true;
}

bool TPop3Client::MessageCommand(const TRead& read, std::string& text)
{
    text.clear();
    if (!SendAhead())
        return false;
    // The match is on the whole command text. A TOP of the same message with another line count is
    // not found and goes out as a new command.
    const auto sent =
        std::find_if(Ahead.begin(), Ahead.end(), [&](const TAhead& a) { return a.Read.Command == read.Command; });
    if (sent == Ahead.end()) {
        // Not queued: every queued reply is taken in first, so the next status line belongs to
        // this command.
        if (!TakeAheadIn())
            return FailFromConnection();
    } else {
        // The reads sent before it were for messages not read after all.
        while (Ahead.front().Read.Command != read.Command) {
            if (!Ahead.front().Taken)
                ReadMessageReply(Ahead.front().Read, text);
            Ahead.pop_front();
        }
        TAhead ahead = std::move(Ahead.front());
        Ahead.pop_front();
        if (!ahead.Taken)
            return ReadMessageReply(ahead.Read, text);
        // A reply taken in earlier returns the result stored when it was read.
        LastError = ahead.Error;
        LastErrorText = std::move(ahead.ErrorText);
        text = std::move(ahead.Text);
        return LastError == TMailError::None;
    }
    LastError = TMailError::None;
    LastErrorText.clear();
    if (!Send(CommandLines(read), read.Checked ? 2 : 1))
        return false;
    return ReadMessageReply(read, text);
}

bool TPop3Client::ReadMessageReply(const TRead& read, std::string& text)
{
    LastError = TMailError::None;
    LastErrorText.clear();
    // A caller that set the flag itself keeps it set.
    const bool wasSet = Reading && Reading->exchange(true);
    std::string line;
    bool done = ReadStatusLine(line, true) && ReadMultiLine(read.MaxBytes, read.ExpectedBytes, text);
    // A status line that comes as the message's first: another command's reply, moved on
    // by a stray line.
    if (done && (text.rfind("+OK", 0) == 0 || text.rfind("-ERR", 0) == 0))
        done = OutOfStep();
    // Noted before EndReply or ReadCheck can change LastError, so that the LIST may be refused
    // only when the read was.
    const bool refused = LastError == TMailError::Reply;
    // EndReply ends the message's reply, then ReadCheck ends its LIST's. Both run only while the
    // link is up.
    if (Link.Connected() && !EndReply())
        done = false;
    if (Link.Connected() && read.Checked && !ReadCheck(read.Number, refused))
        done = false;
    if (!done)
        text.clear();
    if (Reading && !wasSet)
        *Reading = false;
    return done;
}

bool TPop3Client::ReadCheck(int number, bool refused)
{
    std::string line;
    if (!Link.ReadLine(line))
        return Link.Connected() ? OutOfStep() : FailFromConnection();
    // "+OK n size"; a refusal only after a refused read, as the message may be gone.
    const std::vector<std::string> words = line.rfind("+OK ", 0) == 0 ? Words(line.substr(4)) : std::vector<std::string>();
    std::int64_t size = 0;
    // For number 4, "+OK 4 2048" fits while "+OK 5 2048" does not. "-ERR" fits only after a
    // refused read.
    const bool fits = (words.size() >= 2 && words[0] == std::to_string(number) && ParseInt64(words[1], size)) ||
                      (refused && line.rfind("-ERR", 0) == 0);
    return fits ? EndReply() : OutOfStep();
}

bool TPop3Client::SendAhead()
{
    if (Unsent.empty())
        return true;
    const std::string lines = std::move(Unsent);
    const int replies = UnsentReplies;
    // The queue is emptied before the write, so a failed send leaves nothing to send twice.
    Unsent.clear();
    UnsentReplies = 0;
    return Send(lines, replies);
}

bool TPop3Client::Send(const std::string& lines, int replies)
{
    // Nothing may come before it is asked for.
    if (Due == 0 && Link.HasUnreadBytes())
        return OutOfStep();
    if (!Link.WriteLines(lines))
        return FailFromConnection();
    // Raised only after a successful write.
    Due += replies;
    return true;
}

bool TPop3Client::EndReply()
{
    --Due;
    // With Due at 3, EndReply lowers it to 2 and ignores waiting bytes, since those belong to
    // pipelined replies. Only at zero do waiting bytes mean out of step.
    return Due > 0 || !Link.HasUnreadBytes() || OutOfStep();
}

bool TPop3Client::OutOfStep()
{
    // The reads sent ahead stay queued: each fails for this reason when its turn comes.
    Link.Abandon(TMailError::OutOfStep, "MailOutOfStep");
    // Nothing more is expected from the abandoned link.
    Due = 0;
    return FailFromConnection();
}

bool TPop3Client::TakeAheadIn()
{
    if (!SendAhead())
        return false;
    bool read = false;
    // Each pending reply is read in queue order, and its outcome is stored for its own call.
    for (TAhead& ahead : Ahead)
        if (!ahead.Taken) {
            ahead.Taken = read = true;
            ReadMessageReply(ahead.Read, ahead.Text);
            ahead.Error = LastError;
            ahead.ErrorText = LastErrorText;
        }
    // A refused read does not fail the take-in; only losing the link does.
    return !read || Link.Connected();
}

bool TPop3Client::AskCapabilities()
{
    // Cleared first, so a refused or failed CAPA leaves the session without pipelining.
    PipeliningOffered = false;
    bool pipelining = false;
    const bool listed = Listing("CAPA", [&](std::string_view line) {
        const std::string_view name = line.substr(0, line.find(' '));
        // Clearing bit 0x20 of the server's character compares it without case against the capital
        // letters, so "pipelining" matches too. Parameters after a blank are cut off first.
        pipelining = pipelining || (name.size() == 10 && std::equal(name.begin(), name.end(), "PIPELINING",
                                                                    [](char a, char b) { return (a & ~0x20) == b; }));
    });
    PipeliningOffered = listed && pipelining;
    return listed;
}

bool TPop3Client::Delete(int number)
{
    std::string reply;
    return Command("DELE " + std::to_string(number), reply);
}

bool TPop3Client::Quit()
{
    std::string line;
    // A session out of step is never committed: its deletions may be another message's.
    const bool acknowledged = Link.Connected() && TakeAheadIn() && Send("QUIT\r\n", 1) && Link.ReadLine(line) &&
                              line.rfind("+OK", 0) == 0;
    // Disconnects whether or not QUIT was acknowledged.
    Disconnect();
    return acknowledged;
}

void TPop3Client::Disconnect()
{
    // Drops the queued reads and their counts along with the link.
    Ahead.clear();
    Unsent.clear();
    UnsentReplies = 0;
    Due = 0;
    Link.Disconnect();
}

bool TPop3Client::Command(const std::string& command, std::string& reply, bool block)
{
    // Replies sent ahead are taken in first, so the status line read below is this command's.
    if (!TakeAheadIn())
        return FailFromConnection();
    LastError = TMailError::None;
    LastErrorText.clear();
    if (!Send(command + "\r\n", 1))
        return false;
    std::string line;
    const bool accepted = ReadStatusLine(line, block);
    // A plain reply ends at its status line. An accepted block reply is ended by the caller after
    // its lines, while a refused one has no lines and ends here.
    if ((!accepted || !block) && Link.Connected() && !EndReply())
        return false;
    if (!accepted)
        return false;
    // "+OK 3 120" gives "3 120", and a bare "+OK" gives "".
    reply = line.size() > 3 && line[3] == ' ' ? line.substr(4) : line.substr(3);
    return true;
}

bool TPop3Client::ReadStatusLine(std::string& line, bool block)
{
    if (!Link.ReadLine(line))
        return block && Link.Connected() ? OutOfStep() : FailFromConnection();
    if (line.rfind("+OK", 0) == 0)
        return true;
    // A line that starts with neither "+OK" nor "-ERR" cannot be a status line.
    if (line.rfind("-ERR", 0) != 0)
        return OutOfStep();
    return Fail(TMailError::Reply, FormatText(LoadNamedText("MailServerReply"), {line}));
}

bool TPop3Client::ReadMultiLine(std::size_t maxBytes, std::int64_t expectedBytes, std::string& text)
{
    text.clear();
    // One allocation for a reply of about the listed size, not a doubling string.
    if (expectedBytes > 0)
        text.reserve(static_cast<std::size_t>(
            std::min<std::int64_t>(expectedBytes + expectedBytes / 16 + 1024, static_cast<std::int64_t>(maxBytes))));
    const bool read = ReadLines(maxBytes, expectedBytes, [&](std::string_view line) {
        text += line;
        text += "\r\n";
    });
    if (!read)
        text.clear();
    return read;
}

bool TPop3Client::ReadLines(std::size_t maxBytes, std::int64_t expectedBytes,
                            const std::function<void(std::string_view line)>& each)
{
    const std::int64_t expected = expectedBytes > 0 ? expectedBytes : static_cast<std::int64_t>(maxBytes);
    // Deadline in ms: the read time-out plus the time the expected bytes take at the slowest
    // accepted rate. Expected 0 falls back to maxBytes.
    Link.SetReplyDeadline(Link.ReadTimeoutMs() + expected * 1000 / TMailConnection::kSlowestBytesPerSecond);
    TMailError failure = TMailError::None;
    std::string failureText;
    std::size_t received = 0, kept = 0;
    std::string line;
    for (;;) {
        if (!Link.ReadLine(line)) {
            // An over-long line fails only this reply: reading goes on to the closing dot so the
            // session survives.
            if (Link.Error() == TMailError::LineTooLong) {
                failure = TMailError::LineTooLong;
                failureText = Link.ErrorText();
                continue;
            }
            Link.ClearReplyDeadline();
            return FailFromConnection();
        }
        if (line == ".")
            break;
        // received counts raw bytes with CR LF and stuffing dots; kept counts the unstuffed text.
        received += line.size() + 2;
        // A reply that runs on without end cannot be skipped to its end.
        if (received > maxBytes + kMaxSkippedBytes) {
            Link.ClearReplyDeadline();
            Link.Disconnect();
            return Fail(TMailError::TooLarge,
                        FormatText(LoadNamedText("MailReplyTooLarge"), {std::to_string(maxBytes)}));
        }
        // After a failure, lines are only counted and never handed on.
        if (failure != TMailError::None)
            continue;
        // Dot-unstuffing turns "..x" into ".x".
        std::size_t skip = !line.empty() && line[0] == '.' ? 1 : 0;
        kept += line.size() - skip + 2;
        // With maxBytes 100, a line that brings kept to 102 fails the reply, and the rest is
        // skipped to the dot.
        if (kept > maxBytes) {
            failure = TMailError::TooLarge;
            continue;
        }
        each(std::string_view(line).substr(skip));
    }
    Link.ClearReplyDeadline();
    // TooLarge is reported only after the closing dot, so the session goes on.
    if (failure == TMailError::TooLarge)
        return Fail(failure, FormatText(LoadNamedText("MailReplyTooLarge"), {std::to_string(maxBytes)}));
    if (failure == TMailError::LineTooLong)
        return Fail(failure, failureText);
    return true;
}
