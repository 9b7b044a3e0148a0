#pragma once
#include "checking/abort_signal.h"
#include "checking/mail_connection.h"
#include "checking/outgoing_message.h"

#include <string>

// An SMTP (RFC 5321) client for a worker thread, with the commands sending needs:
// EHLO (HELO when EHLO is refused), STARTTLS, AUTH LOGIN, MAIL, RCPT, DATA, QUIT. Every
// call blocks; each returns false on failure and leaves Error and ErrorText (the reason
// in our own words, with the server's reply after them). Passwords never appear in any text.
//
// A session: Connection().SetProxy/SetConnectTimeout/SetReadTimeout, Connect (a failure
// is a connection failure, TLS ones included), Login when OffersLogin and the account
// asks for it (a failure is a login failure), Send for each message, then Quit.
class TSmtpClient {
public:
    // The signal must outlive the client.
    explicit TSmtpClient(TAbortSignal& abort);

    TMailConnection& Connection() { return Link; }

    // Connects, reads the greeting and says EHLO. With secure, port 465 speaks TLS from
    // the start and any other port is upgraded with STARTTLS (then EHLO again).
    bool Connect(const std::string& host, int port, bool secure);
    // Whether the last EHLO reply listed the LOGIN mechanism of AUTH.
    bool OffersLogin() const { return LoginOffered; }
    // AUTH LOGIN; the server's challenge texts are not relied on.
    bool Login(const std::string& user, const std::string& password);
    // MAIL FROM, RCPT TO for every recipient, DATA with the dot-stuffed message. A
    // refused message keeps the session (RSET is sent) for the next one.
    bool Send(const TOutgoingMessage& message);
    // QUIT and disconnect; failures are of no interest here.
    void Quit();
    void Disconnect() { Link.Disconnect(); }
    bool Connected() const { return Link.Connected(); }

    TMailError Error() const { return LastError; }
    const std::string& ErrorText() const { return LastErrorText; }

private:
    // Sends the command and reads its (multi-line) reply; false unless the code is
    // expected (an expected code that ends in 00 stands for its whole class). The
    // reply's lines after the code go to lines, joined by LF.
    bool Command(const std::string& command, int expected, std::string& lines);
    bool ReadReply(int& code, std::string& lines);
    bool Hello();
    bool Fail(TMailError error, const std::string& text);
    bool FailFromConnection();

    TMailConnection Link;
    bool LoginOffered = false;
    TMailError LastError = TMailError::None;
    std::string LastErrorText;
};
