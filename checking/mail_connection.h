#pragma once
#include "checking/abort_signal.h"
#include "checking/mail_proxy.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>

class QSslSocket;
class QTcpSocket;
class QDeadlineTimer;

// Why the last call of a connection or a mail client failed.
enum class TMailError {
    None,
    Connect,     // host not found, connection refused, or the proxy would not connect
    Tls,         // the TLS handshake or the certificate check failed
    Timeout,     // no connection or no data within the time-out
    Closed,      // the peer closed the connection, or it is not open
    LineTooLong, // a line longer than TMailConnection::kMaxLineLength (skipped; the connection stays)
    TooLarge,    // a reply larger than the caller's limit
    Reply,       // the server refused a command or answered something unreadable
    Aborted,     // the abort signal fired
    TooSlow,     // data kept coming, but too slowly, or the reply did not end within the time it was given
    OutOfStep,   // the replies no longer match the commands sent (closed by the protocol's client)
};

// A blocking TCP connection for a worker thread: create it, use it and destroy it on
// the same thread. Everything goes through the mail proxy when one is set (SOCKS 4, 4A
// and 5 are handshakes of our own, so that the abort signal reaches every socket); TLS
// is either implicit (Connect with tls) or an upgrade after the protocol's STLS/STARTTLS
// (StartTls). Certificates are checked against TrustedCertificates(), chain and host
// name. Lines are bytes. When the abort signal fires, the call in progress and every
// later one fail at once with Aborted.
//
// A failed call leaves Error and ErrorText (the reason in our own words, for status
// texts; it never holds anything the caller sent) and closes the connection, since the byte stream can no
// longer be trusted to be in step; only an over-long line is skipped to its end instead.
class TMailConnection {
public:
    static constexpr std::size_t kMaxLineLength = 1024 * 1024;
    // The slowest link a reply is still read on (see SetReplyDeadline).
    static constexpr std::int64_t kSlowestBytesPerSecond = 4096;

    // The signal must outlive the connection.
    explicit TMailConnection(TAbortSignal& abort);
    ~TMailConnection();
    TMailConnection(const TMailConnection&) = delete;
    TMailConnection& operator=(const TMailConnection&) = delete;

    void SetProxy(const TMailProxy& proxy) { Proxy = proxy; }
    // Bounds the whole of Connect (name lookup, proxy, TLS) and StartTls.
    void SetConnectTimeout(int milliseconds) { ConnectTimeout = milliseconds; }
    // Bounds each ReadLine and WriteLine.
    void SetReadTimeout(int milliseconds) { ReadTimeout = milliseconds; }
    int ReadTimeoutMs() const { return ReadTimeout; }
    // Bounds the whole of the reply being read, however steadily data comes: every read
    // until ClearReplyDeadline. Meanwhile the reply also fails (TooSlow) once it has come
    // slower than kSlowestBytesPerSecond over the last rate window: a server that trickles
    // a reply it lists as huge is given up within the window and one read time-out.
    void SetReplyDeadline(std::int64_t milliseconds);
    void ClearReplyDeadline();
    // The rate window: 60 s, or the read time-out when that is longer. Shorter only in tests.
    void SetRateWindow(int milliseconds) { RateWindow = milliseconds; }

    bool Connect(const std::string& host, int port, bool tls);
    bool StartTls();
    bool Connected() const;
    bool Encrypted() const;
    void Disconnect();

    // The line goes out with CR LF appended.
    bool WriteLine(const std::string& line);
    // Lines that end in CR LF already, in one write.
    bool WriteLines(const std::string& lines);
    // One line without its CR LF (a lone LF ends a line too). A line longer than
    // kMaxLineLength is read to its end and dropped: LineTooLong, the session goes on.
    bool ReadLine(std::string& line);
    // Whether bytes came that no read has taken yet: buffered ones, or ones at the socket
    // now (without waiting for any).
    bool HasUnreadBytes();
    // Closes the connection for a failure that the protocol above found (textName: a text
    // of the string table, formatted with the host); it stays the reason for every later call.
    bool Abandon(TMailError error, const char* textName);

    TMailError Error() const { return LastError; }
    const std::string& ErrorText() const { return LastErrorText; }

private:
    // Sets the error and returns false; a pending abort wins over whatever else went wrong.
    bool Fail(TMailError error, const std::string& text);
    bool OpenTcp(const std::string& host, int port, const QDeadlineTimer& deadline);
    bool Socks4Handshake(const std::string& host, int port, const QDeadlineTimer& deadline);
    bool Socks5Handshake(const std::string& host, int port, const QDeadlineTimer& deadline);
    bool Encrypt(const QDeadlineTimer& deadline);
    // The connection's socket as a TLS socket, the plain one's bytes dropped.
    bool MakeTlsSocket();
    void AdoptSocket(std::unique_ptr<QTcpSocket> socket, int fd);
    bool Write(const std::string& bytes, const QDeadlineTimer& deadline);
    bool ReadBytes(std::size_t count, std::string& bytes, const QDeadlineTimer& deadline);
    bool Fill(const QDeadlineTimer& deadline);
    // Whether the reply being read came slower than the slowest rate over the last window.
    bool BelowSlowestRate(std::chrono::steady_clock::time_point now);
    void NoteReceived(std::size_t bytes, std::chrono::steady_clock::time_point now);
    // Drops bytes up to and including the next line feed.
    bool SkipLine(const QDeadlineTimer& deadline);
    // The socket's failure: its time-out or close, else the error given.
    bool FailFromSocket(TMailError error);
    bool FailNotConnected();
    std::string Where() const;

    TAbortSignal& Abort;
    TMailProxy Proxy;
    int ConnectTimeout = 60000;
    int ReadTimeout = 60000;
    std::string Host;
    int Port = 0;
    // A plain socket until TLS begins: the TLS library is loaded only for a session
    // that uses it.
    std::unique_ptr<QTcpSocket> Socket;
    QSslSocket* TlsSocket = nullptr; // Socket, once it is one
    int AbortHandle = -1;
    std::string Buffer; // bytes read but not handed out yet, from BufferStart
    std::size_t BufferStart = 0;
    std::optional<std::chrono::steady_clock::time_point> ReplyDeadline;
    int RateWindow = 60000;
    // While a reply is read: the bytes it had brought at some moments, oldest first, the
    // first of them no later than the window's start once the window has passed.
    struct TRateMark {
        std::chrono::steady_clock::time_point At;
        std::int64_t Received;
    };
    std::deque<TRateMark> RateMarks;
    std::int64_t ReplyReceived = 0;
    TMailError LastError = TMailError::None;
    std::string LastErrorText;
};
