/*
 * A blocking mail-server connection for a worker thread. It reads and writes with deadlines and
 * gives way to an abort signal. Connect resolves the name on a helper thread and opens a
 * non-blocking socket that the abort signal watches, then hands the descriptor to a Qt socket.
 * Through a proxy it runs a SOCKS4/4A or SOCKS5 handshake, and it may start TLS, which StartTls
 * can also do later. Reads gather bytes in Buffer from BufferStart on, under an optional per-reply
 * deadline and slowest-rate check in Fill. Every failure goes through Fail, which records the
 * reason and disconnects, so later calls report that first reason.
 */
#include "checking/mail_connection.h"

#include "app/string_table.h"
#include "checking/trusted_certificates.h"

#include <QDeadlineTimer>
#include <QHostAddress>
#include <QHostInfo>
#include <QNetworkProxy>
#include <QSslConfiguration>
#include <QSslSocket>

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <future>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

// Qt's own buffer stays small; lines are gathered (and bounded) in ours.
constexpr qint64 kSocketBufferSize = 64 * 1024;

int Remaining(const QDeadlineTimer& deadline)
{
    qint64 ms = deadline.remainingTime();
    // remainingTime gives -1 only for a Forever timer, which is passed on as -1, the endless wait
    // for poll and Qt's waits; an expired timer gives 0. Longer times are capped to int.
    return ms < 0 ? -1 : static_cast<int>(std::min<qint64>(ms, 0x7fffffff));
}

// A name lookup cannot be interrupted, so it runs on a thread of its own that is left to
// finish alone when the caller gives up (time-out or abort).
bool ResolveHost(const std::string& host, const QDeadlineTimer& deadline, const TAbortSignal& abort,
                 QList<QHostAddress>& addresses)
{
    QHostAddress literal;
    // A literal address needs no lookup and no thread.
    if (literal.setAddress(QString::fromStdString(host))) {
        addresses = {literal};
        return true;
    }
    // The promise is shared with the thread so that it outlives an early return; the thread then
    // sets a value nobody reads.
    auto promise = std::make_shared<std::promise<QList<QHostAddress>>>();
    auto result = promise->get_future();
    std::thread([promise, name = QString::fromStdString(host)] {
        promise->set_value(QHostInfo::fromName(name).addresses());
    }).detach();
    // Looks every 20 ms, so an abort or the deadline is noticed while the lookup runs.
    while (result.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready) {
        if (abort.Aborted() || deadline.hasExpired())
            return false;
    }
    // An empty list (name not found) still counts as success here; the caller turns it into its
    // own error.
    addresses = result.get();
    return true;
}

// A non-blocking connect that the abort signal can cut short (its shutdown wakes the
// poll). Returns 0 with the connected descriptor, or the errno of the failure (ETIMEDOUT
// at the deadline); the descriptor is watched by the signal from the start.
int ConnectSocket(const QHostAddress& address, int port, const QDeadlineTimer& deadline, TAbortSignal& abort,
                  int& fd, int& abortHandle)
{
    sockaddr_storage storage{};
    socklen_t length = 0;
    if (address.protocol() == QAbstractSocket::IPv4Protocol) {
        auto* in = reinterpret_cast<sockaddr_in*>(&storage);
        in->sin_family = AF_INET;
        in->sin_port = htons(static_cast<std::uint16_t>(port));
        in->sin_addr.s_addr = htonl(address.toIPv4Address());
        length = sizeof(sockaddr_in);
    } else {
        auto* in6 = reinterpret_cast<sockaddr_in6*>(&storage);
        in6->sin6_family = AF_INET6;
        in6->sin6_port = htons(static_cast<std::uint16_t>(port));
        Q_IPV6ADDR ip = address.toIPv6Address();
        std::memcpy(&in6->sin6_addr, ip.c, 16);
        // The scope id matters for link-local IPv6 addresses; QString::toUInt gives 0 when the
        // scope is not a number.
        in6->sin6_scope_id = address.scopeId().toUInt();
        length = sizeof(sockaddr_in6);
    }
    fd = socket(storage.ss_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return errno;
    // The watch starts before connect, so the connect's wait is covered as well.
    abortHandle = abort.Watch(fd);
    int error = 0;
    if (connect(fd, reinterpret_cast<sockaddr*>(&storage), length) != 0) {
        error = errno;
        // After poll wakes, SO_ERROR holds the connect's outcome; an EINTR from poll goes round
        // again under the same deadline.
        while (error == EINPROGRESS || error == EINTR) {
            pollfd p = {fd, POLLOUT, 0};
            int ready = poll(&p, 1, Remaining(deadline));
            if (ready == 0) {
                error = ETIMEDOUT;
            } else if (ready < 0) {
                error = errno;
            } else {
                socklen_t size = sizeof(error);
                if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0)
                    error = errno;
            }
        }
    }
    // A connect that completed just as the abort came still fails, with ECONNABORTED.
    if (error == 0 && abort.Aborted())
        error = ECONNABORTED;
    // On failure the watch is released and the descriptor closed, so the caller owns fd only when
    // 0 is returned.
    if (error != 0) {
        abort.Release(abortHandle);
        abortHandle = -1;
        close(fd);
        fd = -1;
    }
    return error;
}

std::string Text(const char* name, const std::initializer_list<std::string>& args)
{
    return FormatText(LoadNamedText(name), args);
}

// Why a connect failed, in our own words; the system's text is English.
std::string ConnectFailure(const std::string& where, int error)
{
    // Common errno values get their own text; any other one is shown as its number.
    switch (error) {
    case ETIMEDOUT: return Text("MailConnectTimedOut", {where});
    case ECONNREFUSED: return Text("MailConnectRefused", {where});
    case ENETUNREACH: return Text("MailNetworkUnreachable", {where});
    case EHOSTUNREACH: return Text("MailHostUnreachable", {where});
    default: return Text("MailConnectFailed", {where, std::to_string(error)});
    }
}

// Why the server's certificate was refused, in our own words.
std::string CertificateFailure(const QList<QSslError>& errors)
{
    std::string reason;
    for (const QSslError& e : errors) {
        const char* name = "MailTlsCertificateInvalid";
        switch (e.error()) {
        case QSslError::SelfSignedCertificate:
        case QSslError::SelfSignedCertificateInChain: name = "MailTlsSelfSigned"; break;
        case QSslError::UnableToGetLocalIssuerCertificate:
        case QSslError::UnableToGetIssuerCertificate:
        case QSslError::UnableToVerifyFirstCertificate:
        case QSslError::CertificateUntrusted: name = "MailTlsUntrustedIssuer"; break;
        case QSslError::HostNameMismatch: name = "MailTlsHostNameMismatch"; break;
        case QSslError::CertificateExpired: name = "MailTlsExpired"; break;
        case QSslError::CertificateNotYetValid: name = "MailTlsNotYetValid"; break;
        case QSslError::CertificateRevoked: name = "MailTlsRevoked"; break;
        default: break;
        }
        const std::string text = LoadNamedText(name);
        // Several errors of one kind give their text once; texts of different kinds are joined as
        // they are.
        if (reason.find(text) == std::string::npos)
            reason += text;
    }
    return reason;
}

} // namespace

TMailConnection::TMailConnection(TAbortSignal& abort) : Abort(abort) {}

TMailConnection::~TMailConnection()
{
    Disconnect();
}

bool TMailConnection::Fail(TMailError error, const std::string& text)
{
    // Once aborted, every failure reads as the abort, whatever the caller passed.
    if (Abort.Aborted()) {
        LastError = TMailError::Aborted;
        LastErrorText = LoadNamedText("MailAborted");
    } else {
        LastError = error;
        LastErrorText = text;
    }
    // Whatever failed, the byte stream cannot be trusted to be in step any more.
    Disconnect();
    return false;
}

bool TMailConnection::FailNotConnected()
{
    // The failure that closed the connection stays the reason for every later call.
    if (!Abort.Aborted() && LastError != TMailError::None && LastError != TMailError::LineTooLong)
        return false;
    return Fail(TMailError::Closed, Text("MailNotConnected", {Where()}));
}

bool TMailConnection::FailFromSocket(TMailError error)
{
    if (!Socket)
        return Fail(error, Text("MailNotConnected", {Where()}));
    // Qt's socket error picks the reason where it can; the error passed in covers every other
    // case.
    if (Socket->error() == QAbstractSocket::SocketTimeoutError)
        return Fail(TMailError::Timeout, Text("MailTimedOut", {Where()}));
    if (Socket->error() == QAbstractSocket::RemoteHostClosedError)
        return Fail(TMailError::Closed, Text("MailServerClosed", {Where()}));
    return Fail(error, Text("MailNetworkError", {Where()}));
}

std::string TMailConnection::Where() const
{
    return Host + ":" + std::to_string(Port);
}

bool TMailConnection::Connect(const std::string& host, int port, bool tls)
{
    // Each connect starts clean: the previous socket is closed and the last error cleared.
    Disconnect();
    LastError = TMailError::None;
    LastErrorText.clear();
    Host = host;
    Port = port;
    if (Abort.Aborted())
        return Fail(TMailError::Aborted, "");
    if (Proxy.Type < TMailProxy::None || Proxy.Type > TMailProxy::Socks5)
        return Fail(TMailError::Connect, Text("MailUnknownProxyType", {Where(), std::to_string(Proxy.Type)}));
    // One deadline covers lookup, connect, proxy handshake and TLS, so together they keep within
    // ConnectTimeout.
    QDeadlineTimer deadline(ConnectTimeout);
    bool proxied = Proxy.Type != TMailProxy::None;
    // With a proxy, the TCP connection goes to the proxy, and the target host and port travel in
    // its handshake.
    if (!OpenTcp(proxied ? Proxy.Host : host, proxied ? Proxy.Port : port, deadline))
        return false;
    if ((Proxy.Type == TMailProxy::Socks4 || Proxy.Type == TMailProxy::Socks4A) &&
        !Socks4Handshake(host, port, deadline))
        return false;
    if (Proxy.Type == TMailProxy::Socks5 && !Socks5Handshake(host, port, deadline))
        return false;
    return !tls || Encrypt(deadline);
}

bool TMailConnection::OpenTcp(const std::string& host, int port, const QDeadlineTimer& deadline)
{
    const std::string where = host + ":" + std::to_string(port);
    QList<QHostAddress> addresses;
    if (!ResolveHost(host, deadline, Abort, addresses))
        return Fail(TMailError::Timeout, Text("MailLookupTimedOut", {where}));
    if (addresses.isEmpty())
        return Fail(TMailError::Connect, Text("MailHostNotFound", {where}));
    int error = 0;
    // Addresses are tried in lookup order under the shared deadline. A time-out or abort stops the
    // trying, other errors move on to the next address, and the last error is the one reported.
    for (const QHostAddress& address : addresses) {
        int fd = -1;
        error = ConnectSocket(address, port, deadline, Abort, fd, AbortHandle);
        if (error == 0) {
            AdoptSocket(std::make_unique<QTcpSocket>(), fd);
            if (Socket)
                return true;
            return Fail(TMailError::Connect, Text("MailNetworkError", {where}));
        }
        if (error == ETIMEDOUT || Abort.Aborted())
            break;
    }
    return Fail(error == ETIMEDOUT ? TMailError::Timeout : TMailError::Connect, ConnectFailure(where, error));
}

void TMailConnection::AdoptSocket(std::unique_ptr<QTcpSocket> socket, int fd)
{
    socket->setProxy(QNetworkProxy::NoProxy);
    socket->setReadBufferSize(kSocketBufferSize);
    // setSocketDescriptor takes over the descriptor; if it refuses, the descriptor is closed here
    // and Socket is left empty, which the callers check.
    if (socket->setSocketDescriptor(fd)) {
        Socket = std::move(socket);
    } else {
        close(fd);
        Socket.reset();
    }
    // TlsSocket is non-null only when the adopted socket is a QSslSocket.
    TlsSocket = qobject_cast<QSslSocket*>(Socket.get());
}

bool TMailConnection::MakeTlsSocket()
{
    if (TlsSocket)
        return true;
    // The TLS socket takes a duplicate of the descriptor; closing the plain socket's
    // own one leaves the connection open. Its unread bytes go with it.
    const int fd = dup(static_cast<int>(Socket->socketDescriptor()));
    Socket->abort();
    // If dup failed, the plain socket is already aborted and is now dropped, so Connected turns
    // false.
    if (fd < 0) {
        Socket.reset();
        return false;
    }
    AdoptSocket(std::make_unique<QSslSocket>(), fd);
    return TlsSocket != nullptr;
}

bool TMailConnection::Socks4Handshake(const std::string& host, int port, const QDeadlineTimer& deadline)
{
    bool remoteLookup = Proxy.Type == TMailProxy::Socks4A;
    // The port is written high byte first.
    std::string request = {4, 1, static_cast<char>(port >> 8), static_cast<char>(port & 0xff)};
    if (remoteLookup) {
        // 0.0.0.x tells the proxy that the host name follows the user id.
        request += std::string("\0\0\0\1", 4);
    } else {
        QList<QHostAddress> addresses;
        if (!ResolveHost(host, deadline, Abort, addresses))
            return Fail(TMailError::Timeout, Text("MailLookupTimedOut", {Where()}));
        quint32 ip = 0;
        // SOCKS4 carries only an IPv4 address: the first IPv4 one found is used, and having none
        // fails with MailSocks4NoIpv4.
        for (const QHostAddress& a : addresses) {
            bool isIpv4 = false;
            ip = a.toIPv4Address(&isIpv4);
            if (isIpv4)
                break;
            ip = 0;
        }
        if (ip == 0)
            return Fail(TMailError::Connect, Text("MailSocks4NoIpv4", {Where()}));
        for (int shift : {24, 16, 8, 0})
            request += static_cast<char>((ip >> shift) & 0xff);
    }
    // The user id ends with a zero byte and is empty without authentication; with SOCKS4A the host
    // name follows it, also ending with a zero byte.
    request += (Proxy.Authentication ? Proxy.Username : std::string()) + '\0';
    if (remoteLookup)
        request += host + '\0';
    std::string reply;
    if (!Write(request, deadline) || !ReadBytes(8, reply, deadline))
        return false;
    // The reply is always eight bytes; only its second byte is checked, and any value but 90 is
    // shown in the refusal text.
    if (reply[1] != 90)
        return Fail(TMailError::Connect,
                    Text("MailSocksRefused", {Where(), std::to_string(static_cast<unsigned char>(reply[1]))}));
    return true;
}

bool TMailConnection::Socks5Handshake(const std::string& host, int port, const QDeadlineTimer& deadline)
{
    bool withPassword = Proxy.Authentication;
    // Each of these travels behind a one-byte length, so more than 255 bytes cannot be sent.
    if (host.size() > 255 || (withPassword && (Proxy.Username.size() > 255 || Proxy.Password.size() > 255)))
        return Fail(TMailError::Connect, Text("MailSocks5TooLong", {Where()}));
    std::string reply;
    if (!Write(withPassword ? std::string("\5\2\0\2", 4) : std::string("\5\1\0", 3), deadline) ||
        !ReadBytes(2, reply, deadline))
        return false;
    // Method 0 is always accepted, method 2 only when a password was offered; any other choice
    // fails.
    unsigned char method = static_cast<unsigned char>(reply[1]);
    if (reply[0] != 5 || (method != 0 && !(method == 2 && withPassword)))
        return Fail(TMailError::Connect, Text("MailSocks5NoMethod", {Where()}));
    if (method == 2) {
        // A version byte, then each field behind its one-byte length; a non-zero status in the
        // reply is a refusal.
        std::string login = {1, static_cast<char>(Proxy.Username.size())};
        login += Proxy.Username;
        login += static_cast<char>(Proxy.Password.size());
        login += Proxy.Password;
        if (!Write(login, deadline) || !ReadBytes(2, reply, deadline))
            return false;
        if (reply[1] != 0)
            return Fail(TMailError::Connect, Text("MailSocks5LoginRefused", {Where()}));
    }
    std::string request = {5, 1, 0};
    QHostAddress literal;
    // An IPv4 literal goes as four bytes and an IPv6 literal as sixteen; any other host goes as a
    // name for the proxy to resolve, since a failed setAddress leaves the protocol unknown.
    if (literal.setAddress(QString::fromStdString(host)) && literal.protocol() == QAbstractSocket::IPv4Protocol) {
        request += '\1';
        quint32 ip = literal.toIPv4Address();
        for (int shift : {24, 16, 8, 0})
            request += static_cast<char>((ip >> shift) & 0xff);
    } else if (literal.protocol() == QAbstractSocket::IPv6Protocol) {
        request += '\4';
        Q_IPV6ADDR ip = literal.toIPv6Address();
        request.append(reinterpret_cast<const char*>(ip.c), 16);
    } else {
        request += '\3';
        request += static_cast<char>(host.size());
        request += host;
    }
    request += static_cast<char>(port >> 8);
    request += static_cast<char>(port & 0xff);
    if (!Write(request, deadline) || !ReadBytes(4, reply, deadline))
        return false;
    if (reply[0] != 5 || reply[1] != 0)
        return Fail(TMailError::Connect,
                    Text("MailSocksRefused", {Where(), std::to_string(static_cast<unsigned char>(reply[1]))}));
    // The bound address that ends the reply is of no use to us, but must be read.
    std::size_t rest = 0;
    // The rest of the reply depends on its address type: a name of length 12 needs 12 + 2 more
    // bytes, the 2 being the port.
    switch (reply[3]) {
    case 1: rest = 4 + 2; break;
    case 4: rest = 16 + 2; break;
    case 3:
        if (!ReadBytes(1, reply, deadline))
            return false;
        rest = static_cast<unsigned char>(reply[0]) + 2u;
        break;
    default: return Fail(TMailError::Connect, Text("MailSocks5Unreadable", {Where()}));
    }
    return ReadBytes(rest, reply, deadline);
}

bool TMailConnection::StartTls()
{
    if (!Connected())
        return FailNotConnected();
    // Plain bytes that came after the server's go-ahead must never pass for protected ones.
    Buffer.clear();
    BufferStart = 0;
    // The handshake gets a fresh deadline of ConnectTimeout.
    return Encrypt(QDeadlineTimer(ConnectTimeout));
}

bool TMailConnection::Encrypt(const QDeadlineTimer& deadline)
{
    if (!QSslSocket::supportsSsl())
        return Fail(TMailError::Tls, Text("MailNoTls", {Where()}));
    if (!MakeTlsSocket())
        return Fail(TMailError::Connect, Text("MailNetworkError", {Where()}));
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    // Peers are verified against TrustedCertificates() alone, and checked against the host name
    // given to Connect, never the proxy's.
    configuration.setCaCertificates(TrustedCertificates());
    configuration.setPeerVerifyMode(QSslSocket::VerifyPeer);
    TlsSocket->setSslConfiguration(configuration);
    TlsSocket->setPeerVerifyName(QString::fromStdString(Host));
    TlsSocket->startClientEncryption();
    if (TlsSocket->waitForEncrypted(Remaining(deadline)))
        return true;
    std::string reason = CertificateFailure(TlsSocket->sslHandshakeErrors());
    // When no certificate error was given, the reason tells a time-out from any other handshake
    // failure.
    if (reason.empty())
        reason = LoadNamedText(deadline.hasExpired() ? "MailTlsTimedOut" : "MailTlsHandshakeFailed");
    return Fail(TMailError::Tls, Text("MailTlsFailed", {Where(), reason}));
}

bool TMailConnection::Connected() const
{
    return Socket && Socket->state() == QAbstractSocket::ConnectedState;
}

bool TMailConnection::Encrypted() const
{
    return TlsSocket && TlsSocket->isEncrypted();
}

void TMailConnection::Disconnect()
{
    // The watch is released first, so the signal stops tracking the descriptor before the socket
    // closes it.
    Abort.Release(AbortHandle);
    AbortHandle = -1;
    if (Socket) {
        Socket->abort();
        Socket.reset();
        TlsSocket = nullptr;
    }
    // Bytes still buffered belong to the old connection and go with it.
    Buffer.clear();
    BufferStart = 0;
}

bool TMailConnection::WriteLine(const std::string& line)
{
    return Write(line + "\r\n", QDeadlineTimer(ReadTimeout));
}

bool TMailConnection::WriteLines(const std::string& lines)
{
    return Write(lines, QDeadlineTimer(ReadTimeout));
}

bool TMailConnection::Write(const std::string& bytes, const QDeadlineTimer& deadline)
{
    if (Abort.Aborted())
        return Fail(TMailError::Aborted, "");
    if (!Connected())
        return FailNotConnected();
    if (Socket->write(bytes.data(), static_cast<qint64>(bytes.size())) != static_cast<qint64>(bytes.size()))
        return FailFromSocket(TMailError::Closed);
    // Waits until Qt has passed every byte, plain and encrypted, to the system, so a failure shows
    // here rather than on a later read.
    while (Socket->bytesToWrite() > 0 || (TlsSocket && TlsSocket->encryptedBytesToWrite() > 0)) {
        if (!Socket->waitForBytesWritten(Remaining(deadline)))
            return FailFromSocket(TMailError::Closed);
    }
    return true;
}

bool TMailConnection::ReadLine(std::string& line)
{
    QDeadlineTimer deadline(ReadTimeout);
    // Spares searching the same bytes again after each Fill.
    std::size_t scanned = 0; // bytes after BufferStart known to hold no line feed
    for (;;) {
        std::size_t end = Buffer.find('\n', BufferStart + scanned);
        if (end != std::string::npos) {
            std::size_t length = end - BufferStart;
            // A line is too long when it passes kMaxLineLength before its '\r' is taken off.
            if (length > kMaxLineLength)
                break;
            if (length > 0 && Buffer[end - 1] == '\r')
                --length;
            line.assign(Buffer, BufferStart, length);
            BufferStart = end + 1;
            // The consumed front is dropped once it is more than half the buffer, so each erase
            // copies less than it frees.
            if (BufferStart > Buffer.size() / 2) {
                Buffer.erase(0, BufferStart);
                BufferStart = 0;
            }
            return true;
        }
        // With no line feed yet, a partial line already over the limit stops the gathering before
        // more is read.
        scanned = Buffer.size() - BufferStart;
        if (scanned > kMaxLineLength)
            break;
        if (!Fill(deadline))
            return false;
    }
    // Reads on to the end of the too-long line and discards it, so the next ReadLine starts at the
    // following line; a failure here is a real one and is already recorded.
    if (!SkipLine(deadline))
        return false;
    // Still in step: only this line is lost.
    LastError = TMailError::LineTooLong;
    LastErrorText = Text("MailLineTooLong", {Where()});
    return false;
}

bool TMailConnection::SkipLine(const QDeadlineTimer& deadline)
{
    for (;;) {
        std::size_t end = Buffer.find('\n', BufferStart);
        if (end != std::string::npos) {
            BufferStart = end + 1;
            return true;
        }
        // Nothing of the skipped line is kept, so the buffer is emptied before each Fill to keep
        // memory bounded.
        Buffer.clear();
        BufferStart = 0;
        if (!Fill(deadline))
            return false;
    }
}

void TMailConnection::SetReplyDeadline(std::int64_t milliseconds)
{
    const auto now = std::chrono::steady_clock::now();
    ReplyDeadline = now + std::chrono::milliseconds(milliseconds);
    ReplyReceived = 0;
    // The first mark is the start of the reply, with nothing received yet.
    RateMarks.assign(1, TRateMark{now, 0});
}

void TMailConnection::ClearReplyDeadline()
{
    ReplyDeadline.reset();
    RateMarks.clear();
}

bool TMailConnection::BelowSlowestRate(std::chrono::steady_clock::time_point now)
{
    // A user's time-out longer than the window is a pause the user accepts.
    const auto window = std::chrono::milliseconds(std::max(RateWindow, ReadTimeout));
    // The front mark is dropped while the next one is still at or before the window's start. With
    // a 30 s window and marks at 0, 10 and 40 s, at 45 s the 0 s mark goes and the 10 s mark stays
    // front.
    while (RateMarks.size() >= 2 && RateMarks[1].At <= now - window)
        RateMarks.pop_front();
    const auto span = std::chrono::duration_cast<std::chrono::milliseconds>(now - RateMarks.front().At).count();
    // No rate is judged until a whole window has passed since the front mark.
    if (span < window.count())
        return false;
    // Bytes per second over the span, compared without division: 2000 bytes in 4000 ms is 500 a
    // second, too slow if kSlowestBytesPerSecond is above 500.
    return (ReplyReceived - RateMarks.front().Received) * 1000 < kSlowestBytesPerSecond * span;
}

void TMailConnection::NoteReceived(std::size_t bytes, std::chrono::steady_clock::time_point now)
{
    ReplyReceived += static_cast<std::int64_t>(bytes);
    // A few marks a window are enough; not one per chunk of a fast reply.
    if (now - RateMarks.back().At >= std::chrono::milliseconds(std::max(RateWindow, ReadTimeout)) / 16)
        RateMarks.push_back(TRateMark{now, ReplyReceived});
}

bool TMailConnection::HasUnreadBytes()
{
    if (BufferStart < Buffer.size())
        return true;
    if (!Connected())
        return false;
    // A zero wait lets Qt take up what the system already holds, without blocking.
    if (Socket->bytesAvailable() == 0)
        Socket->waitForReadyRead(0);
    return Socket->bytesAvailable() > 0;
}

bool TMailConnection::Abandon(TMailError error, const char* textName)
{
    // Lets a protocol layer drop the connection with a named reason; like every failure, it
    // disconnects.
    return Fail(error, Text(textName, {Where()}));
}

bool TMailConnection::ReadBytes(std::size_t count, std::string& bytes, const QDeadlineTimer& deadline)
{
    // Takes exactly count bytes and ignores lines and the line limit, filling as often as needed.
    while (Buffer.size() - BufferStart < count) {
        if (!Fill(deadline))
            return false;
    }
    bytes.assign(Buffer, BufferStart, count);
    BufferStart += count;
    return true;
}

bool TMailConnection::Fill(const QDeadlineTimer& deadline)
{
    if (Abort.Aborted())
        return Fail(TMailError::Aborted, "");
    if (!Socket)
        return FailNotConnected();
    // A reply over its time, or too slow, fails even while data keeps coming.
    QDeadlineTimer replyDeadline(QDeadlineTimer::Forever);
    // With a reply deadline, each Fill first checks the whole reply's time and rate; the wait
    // below then ends at whichever deadline comes first.
    if (ReplyDeadline) {
        const auto now = std::chrono::steady_clock::now();
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*ReplyDeadline - now);
        if (left.count() <= 0)
            return Fail(TMailError::TooSlow, Text("MailReplyTooSlow", {Where()}));
        if (BelowSlowestRate(now))
            return Fail(TMailError::TooSlow, Text("MailReplyTrickles", {Where()}));
        replyDeadline.setRemainingTime(left.count());
    }
    while (Socket->bytesAvailable() == 0) {
        if (Socket->state() != QAbstractSocket::ConnectedState)
            return Fail(TMailError::Closed, Text("MailServerClosed", {Where()}));
        if (replyDeadline.hasExpired())
            return Fail(TMailError::TooSlow, Text("MailReplyTooSlow", {Where()}));
        if (deadline.hasExpired())
            return Fail(TMailError::Timeout, Text("MailTimedOut", {Where()}));
        const bool replyFirst = !replyDeadline.isForever() &&
                                (deadline.isForever() || replyDeadline.remainingTime() < deadline.remainingTime());
        if (!Socket->waitForReadyRead(Remaining(replyFirst ? replyDeadline : deadline)) &&
            Socket->bytesAvailable() == 0) {
            // When the shorter wait for the reply deadline ran out on a live socket, the loop goes
            // round so the checks above report it as TooSlow.
            if (replyFirst && Socket->state() == QAbstractSocket::ConnectedState)
                continue;
            return FailFromSocket(TMailError::Closed);
        }
    }
    // The consumed front is dropped before appending, so the buffer holds only unread bytes.
    if (BufferStart > 0) {
        Buffer.erase(0, BufferStart);
        BufferStart = 0;
    }
    // At most one socket buffer's worth is taken per Fill; callers loop until they have enough.
    QByteArray chunk = Socket->read(kSocketBufferSize);
    Buffer.append(chunk.constData(), static_cast<std::size_t>(chunk.size()));
    // Only reads under a reply deadline count towards the rate.
    if (ReplyDeadline)
        NoteReceived(static_cast<std::size_t>(chunk.size()), std::chrono::steady_clock::now());
    return true;
}
