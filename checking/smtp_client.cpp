/*
 * Drives one SMTP session over a TMailConnection: Connect reads the greeting and says hello
 * (upgrading with STARTTLS when asked), Login runs AUTH LOGIN, Send transmits one message, and
 * Quit ends the session. Every command goes through Command, which writes a line and has ReadReply
 * collect the possibly multi-line reply before the code is checked. Failures land in LastError and
 * LastErrorText through Fail or FailFromConnection. On success ReadReply leaves the full reply in
 * LastErrorText, which Command quotes when the code is not the one expected.
 */
#include "checking/smtp_client.h"

#include "app/string_table.h"

#include <QByteArray>
#include <QString>
#include <QSysInfo>

#include <cctype>

namespace {

std::string Base64(const std::string& text)
{
    return QByteArray::fromStdString(text).toBase64().toStdString();
}

std::string Upper(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// Whether an EHLO reply line "AUTH ..." (or the old "AUTH=...") names LOGIN.
bool ListsLogin(const std::string& line)
{
    std::string upper = Upper(line);
    // The keyword must be followed by a space or '=', so "AUTH PLAIN LOGIN" and "AUTH=LOGIN"
    // qualify while "AUTHX" does not.
    if (upper.rfind("AUTH", 0) != 0 || upper.size() < 5 || (upper[4] != ' ' && upper[4] != '='))
        return false;
    std::size_t pos = 5;
    // The rest is split on single spaces and each token must equal LOGIN exactly, so "XLOGIN" does
    // not count and empty tokens from doubled spaces never match.
    while (pos < upper.size()) {
        std::size_t end = upper.find(' ', pos);
        if (end == std::string::npos)
            end = upper.size();
        if (upper.compare(pos, end - pos, "LOGIN") == 0)
            return true;
        pos = end + 1;
    }
    return false;
}

// The name we greet with: the machine's when it could be a host name at all.
std::string HelloName()
{
    std::string name = QSysInfo::machineHostName().toStdString();
    if (name.empty())
        return "localhost";
    // An empty name, or one with any character outside letters, digits, '-' and '.', falls back to
    // localhost.
    for (unsigned char c : name)
        if (!std::isalnum(c) && c != '-' && c != '.')
            return "localhost";
    return name;
}

} // namespace

TSmtpClient::TSmtpClient(TAbortSignal& abort) : Link(abort) {}

bool TSmtpClient::Fail(TMailError error, const std::string& text)
{
    LastError = error;
    LastErrorText = text;
    return false;
}

bool TSmtpClient::FailFromConnection()
{
    return Fail(Link.Error(), Link.ErrorText());
}

bool TSmtpClient::ReadReply(int& code, std::string& lines)
{
    code = 0;
    lines.clear();
    std::string all;
    for (;;) {
        std::string line;
        if (!Link.ReadLine(line))
            return FailFromConnection();
        // Each line must start with three digits followed by nothing, a space or a hyphen.
        // Anything else means the stream can no longer be parsed, so the link is dropped.
        if (line.size() < 3 || !std::isdigit(static_cast<unsigned char>(line[0])) ||
            !std::isdigit(static_cast<unsigned char>(line[1])) || !std::isdigit(static_cast<unsigned char>(line[2])) ||
            (line.size() > 3 && line[3] != ' ' && line[3] != '-')) {
            Link.Disconnect();
            return Fail(TMailError::Reply, FormatText(LoadNamedText("MailUnreadableReply"), {line}));
        }
        int lineCode = std::stoi(line.substr(0, 3));
        // The first line's code is the reply's code; codes on later lines are parsed but not
        // compared.
        if (code == 0)
            code = lineCode;
        if (!all.empty())
            all += '\n';
        all += line;
        // The separator is added only from the second line on, when all has become longer than the
        // line just added. For example, "250-host" then "250 AUTH LOGIN" give lines "host\nAUTH
        // LOGIN".
        if (all.size() > line.size())
            lines += '\n';
        if (line.size() > 4)
            lines += line.substr(4);
        // A space after the code, or no fourth character at all, ends the reply; a hyphen means
        // more lines follow.
        if (line.size() == 3 || line[3] == ' ') {
            // The whole reply is kept so Command can quote it when the code is unexpected.
            LastErrorText = all;
            return true;
        }
    }
}

bool TSmtpClient::Command(const std::string& command, int expected, std::string& lines)
{
    // An empty command only reads a reply; Connect uses this for the greeting.
    if (!command.empty() && !Link.WriteLine(command))
        return FailFromConnection();
    int code = 0;
    if (!ReadReply(code, lines))
        return false;
    // The hundreds digit must match, and the full code too unless expected ends in 00. For
    // example, 200 accepts 250 and 251, while 334 rejects 335.
    if (code / 100 != expected / 100 || (expected % 100 != 0 && code != expected))
        return Fail(TMailError::Reply, FormatText(LoadNamedText("MailServerReply"), {LastErrorText}));
    LastError = TMailError::None;
    return true;
}

bool TSmtpClient::Hello()
{
    LoginOffered = false;
    std::string lines;
    if (!Command("EHLO " + HelloName(), 250, lines)) {
        // HELO is tried only when the server answered EHLO with an error and the link is still up;
        // a connection failure is returned as it is.
        if (LastError != TMailError::Reply || !Connected())
            return false;
        // After HELO, LoginOffered stays false because no extensions were listed.
        return Command("HELO " + HelloName(), 250, lines);
    }
    std::size_t pos = 0;
    // The <= lets the last line, which has no trailing LF, be examined too.
    while (pos <= lines.size()) {
        std::size_t end = lines.find('\n', pos);
        if (end == std::string::npos)
            end = lines.size();
        if (ListsLogin(lines.substr(pos, end - pos)))
            LoginOffered = true;
        pos = end + 1;
    }
    return true;
}

bool TSmtpClient::Connect(const std::string& host, int port, bool secure)
{
    LastError = TMailError::None;
    LastErrorText.clear();
    LoginOffered = false;
    // Implicit TLS is used only for secure connections on 465; secure on any other port means
    // STARTTLS after the first EHLO.
    bool implicitTls = secure && port == 465;
    if (!Link.Connect(host, port, implicitTls))
        return FailFromConnection();
    std::string lines;
    bool ok = Command("", 220, lines) && Hello();
    if (ok && secure && !implicitTls) {
        ok = Command("STARTTLS", 220, lines);
        // A failed handshake returns at once with the connection's error, bypassing the Disconnect
        // below.
        if (ok && !Link.StartTls())
            return FailFromConnection();
        // What the server offered in plain text no longer counts.
        ok = ok && Hello();
    }
    if (!ok)
        Link.Disconnect();
    return ok;
}

bool TSmtpClient::Login(const std::string& user, const std::string& password)
{
    std::string lines;
    // Each step runs only if the previous one succeeded. User and password are sent Base64-encoded
    // as bare lines, and 235 is the final acceptance.
    return Command("AUTH LOGIN", 334, lines) && Command(Base64(user), 334, lines) &&
           Command(Base64(password), 235, lines);
}

bool TSmtpClient::Send(const TOutgoingMessage& message)
{
    // An empty sender is let through and goes out as MAIL FROM:<>.
    if (!IsSafeEnvelopeAddress(message.Sender) && !message.Sender.empty())
        return Fail(TMailError::Reply, LoadNamedText("SmtpSenderLineBreak"));
    if (message.Recipients.empty())
        return Fail(TMailError::Reply, LoadNamedText("SmtpNoRecipient"));
    for (const std::string& recipient : message.Recipients)
        if (!IsSafeEnvelopeAddress(recipient))
            return Fail(TMailError::Reply, LoadNamedText("SmtpBadRecipient"));
    std::string lines;
    bool ok = Command("MAIL FROM:<" + message.Sender + ">", 250, lines);
    // Any 2xx takes the recipient: 251 (not local, will forward) as much as 250.
    for (std::size_t i = 0; ok && i < message.Recipients.size(); ++i)
        ok = Command("RCPT TO:<" + message.Recipients[i] + ">", 200, lines);
    ok = ok && Command("DATA", 354, lines);
    // RSET overwrites the error fields, so the original failure is saved first and restored
    // afterwards, whatever RSET returned.
    if (!ok) {
        if (Connected()) {
            TMailError error = LastError;
            std::string text = LastErrorText;
            Command("RSET", 250, lines);
            Fail(error, text);
        }
        return false;
    }
    const std::string& data = message.Data;
    std::size_t pos = 0;
    while (pos < data.size()) {
        // Lines may end in CR, LF or CRLF; each line's text is passed to WriteLine without its
        // ending.
        std::size_t end = data.find_first_of("\r\n", pos);
        if (end == std::string::npos)
            end = data.size();
        std::string line = data.substr(pos, end - pos);
        // Dot-stuffing keeps a data line from being taken as the end marker; "..x" is sent as
        // "...x".
        if (!line.empty() && line[0] == '.')
            line.insert(line.begin(), '.');
        if (!Link.WriteLine(line))
            return FailFromConnection();
        pos = end;
        // CR followed by LF counts as one ending, and a lone CR or LF as one each, so "a\n\nb"
        // keeps its empty line.
        if (pos < data.size() && data[pos] == '\r')
            ++pos;
        if (pos < data.size() && data[pos] == '\n')
            ++pos;
    }
    // A lone dot ends the data, and 250 means the message was accepted.
    return Command(".", 250, lines);
}

void TSmtpClient::Quit()
{
    // QUIT is sent only on a live link. Its reply is ignored, and the link is closed either way.
    if (Connected()) {
        std::string lines;
        Command("QUIT", 221, lines);
    }
    Link.Disconnect();
}
