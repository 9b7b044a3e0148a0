/*
 * Sends complaints, error messages, forwards and spam reports about stored messages through one
 * SMTP client or one relay, both made on first need by ConnectOutgoing and freed by Close. Each
 * send composes the message, passes it to Deliver, reports progress through the status callback
 * (its flag marks errors), and raises the matching count in the results. Deliver refuses when the
 * chosen path is not usable. After a failed connection, preparation or login, each later send
 * reports and counts its own failure without touching the network again.
 */
#include "checking/mail_sender.h"

#include "app/string_table.h"
#include "checking/kdm_smtp_relay.h"
#include "checking/message_composer.h"
#include "checking/smtp_client.h"
#include "filtering/complaints_file.h"
#include "filtering/header_analysis.h"
#include "storage/account_record.h"
#include "storage/message_record.h"

#include <stdexcept>

namespace {

// Loads a string-table text by name and fills its single placeholder with arg, such as the host or
// the recipient of a status line.
std::string Text(const std::string& name, const std::string& arg)
{
    return FormatText(LoadNamedText(name), {arg});
}

// Valid addresses of a header value read as an address list.
std::vector<std::string> AddressesOf(const std::string& value)
{
    return ExtractAddresses("Cc", value, true, true);
}

std::string Joined(const std::vector<std::string>& addresses)
{
    std::string text;
    for (const std::string& address : addresses)
        text += (text.empty() ? "" : ", ") + address;
    return text;
}

// Returns everything after the first '@' of the first address. It is empty when there are no
// addresses or that address has no '@'.
std::string FirstDomain(const std::vector<std::string>& addresses)
{
    if (addresses.empty())
        return std::string();
    const std::size_t at = addresses.front().find('@');
    return at == std::string::npos ? std::string() : addresses.front().substr(at + 1);
}

} // namespace

TMailSender::TMailSender(const TAccountRecord& account, const TMailProxy& proxy, TAbortSignal& abort,
                         TCheckAccountResults& results, TStatus status)
    : Account(account), Proxy(proxy), Abort(abort), Results(results), Status(std::move(status))
{
}

// Destroying the sender closes it, so QUIT goes out if a client exists.
TMailSender::~TMailSender()
{
    Close();
}

void TMailSender::ConnectOutgoing(bool useRelay)
{
    // The account's time-out is in seconds: 30 becomes 30000 ms for the relay, and for both the
    // connect and the read time-out of the client.
    const int timeout = Account.General.Timeout * 1000;
    if (useRelay) {
        // An existing relay is kept even when its preparation failed, so that failure is reported
        // and counted only once.
        if (Relay)
            return;
        Relay = std::make_unique<TKDMSMTPRelay>(Abort);
        Relay->Timeout = timeout;
        Relay->SetProxy(Proxy);
        Status(LoadNamedText("SendPreparingRelay"), false);
        try {
            Relay->Prepare();
        } catch (const std::runtime_error&) {
            Status(LoadNamedText("SendRelayFailed"), true);
            ++Results.ErrorCount;
        }
        return;
    }
    // An existing client is reused whether or not it connected; a failed Connect is never retried.
    if (Smtp)
        return;
    Smtp = std::make_unique<TSmtpClient>(Abort);
    Smtp->Connection().SetProxy(Proxy);
    Smtp->Connection().SetConnectTimeout(timeout);
    Smtp->Connection().SetReadTimeout(timeout);
    const std::string& host = Account.OutgoingHost;
    Status(Text("SendConnecting", host), false);
    if (!Smtp->Connect(host, Account.OutgoingPort, Account.OutgoingSecureConnection)) {
        std::string text = Text("SendConnectFailed", host);
        // The TLS reason is what the user needs to act on.
        if (Smtp->Error() == TMailError::Tls)
            text += Smtp->ErrorText();
        Status(text, true);
        ++Results.ErrorCount;
        return;
    }
    // A server that does not offer LOGIN is used without authenticating.
    if (!Account.OutgoingServerRequiresAuthentication || !Smtp->OffersLogin())
        return;
    Status(Text("SendLoggingIn", host), false);
    // With OutgoingSameAsIncoming, the incoming user name and password log in to the SMTP server.
    const bool same = Account.OutgoingSameAsIncoming;
    if (!Smtp->Login(same ? Account.IncomingUserName : Account.OutgoingUserName,
                     same ? Account.IncomingPassword : Account.OutgoingPassword)) {
        // Disconnecting after a refused login makes Usable(false) false, so no message goes out
        // unauthenticated.
        Smtp->Disconnect();
        Status(Text("SendLoginFailed", host), true);
        ++Results.ErrorCount;
    }
}

bool TMailSender::Usable(bool useRelay) const
{
    // The relay counts as usable only once Prepare succeeded, and the client only while its
    // connection is open.
    return useRelay ? Relay && Relay->Prepared() : Smtp && Smtp->Connected();
}

bool TMailSender::Deliver(const TOutgoingMessage& message, bool useRelay)
{
    if (!Usable(useRelay))
        return false;
    // The client reports failure by its result and the relay by throwing. A runtime_error from the
    // relay becomes false, while any other exception propagates.
    if (!useRelay)
        return Smtp->Send(message);
    try {
        Relay->Send(message);
        return true;
    } catch (const std::runtime_error&) {
        return false;
    }
}

bool TMailSender::SendComplaintTo(bool isErrorMessage, const TComplaintsFile& complaint, bool useRelay,
                                  const std::string& to, const TMessageRecord& message)
{
    Status(Text(isErrorMessage ? "SendingErrorMessage" : "SendingComplaint", to), false);
    // On success only the count for this kind of message rises. On failure a status names the
    // recipient and ErrorCount rises.
    if (Deliver(ComposeComplaint(complaint, message, Account, to), useRelay)) {
        ++(isErrorMessage ? Results.ErrorMessagesSentCount : Results.ComplaintsSentCount);
        return true;
    }
    Status(Text(isErrorMessage ? "SendErrorMessageFailed" : "SendComplaintFailed", to), true);
    ++Results.ErrorCount;
    return false;
}

bool TMailSender::SendRequestedComplaint(bool isErrorMessage, const TComplaintsFile& complaint, bool useRelay,
                                         const std::string& recipients, const TMessageRecord& message)
{
    // The recipients text is passed on as one To value, which the composer parses as an address
    // list.
    return SendComplaintTo(isErrorMessage, complaint, useRelay, recipients, message);
}

bool TMailSender::SendAutomaticComplaint(bool isErrorMessage, const TComplaintsFile& complaint,
                                         std::uint16_t recipientFlags, bool useRelay, const TMessageRecord& message)
{
    const std::string senderValue = message.HeaderValue("Sender");
    // The sender is the first address of the Sender header, or of From when Sender is empty.
    const std::vector<std::string> sender = AddressesOf(senderValue.empty() ? message.From() : senderValue);
    std::string domain = FirstDomain(AddressesOf(senderValue));
    if (domain.empty())
        domain = FirstDomain(AddressesOf(message.From()));

    bool ok = true;
    // Bits are tried from 1 up to 16. A bit whose address is missing (no sender, no Reply-To, no
    // domain) sends nothing and is not a failure.
    for (std::uint16_t bit : {1, 2, 4, 8, 16}) {
        if (!(recipientFlags & bit))
            continue;
        std::vector<std::string> to;
        if (bit == 1 && !sender.empty())
            to.push_back(sender.front());
        else if (bit == 2)
            to = AddressesOf(message.HeaderValue("Reply-To"));
        else if (bit >= 4 && !domain.empty())
            to.push_back((bit == 4 ? "abuse@" : bit == 8 ? "postmaster@" : "webmaster@") + domain);
        // A failed send only clears ok; the remaining bits are still tried.
        if (!to.empty() && !SendComplaintTo(isErrorMessage, complaint, useRelay, Joined(to), message))
            ok = false;
    }
    return ok;
}

bool TMailSender::ForwardStoredMessage(const TMessageRecord& message, const std::string& to, const std::string& cc,
                                       bool useRelay, bool reportSpam, bool includeAttachments)
{
    const TOutgoingMessage out = reportSpam ? ComposeSpamReport(message, Account, to)
                                            : ComposeForward(message, Account, to, cc, includeAttachments);
    Status(Text("SendForwarding", to), false);
    if (Deliver(out, useRelay)) {
        ++Results.ForwardedCount;
        return true;
    }
    Status(Text("SendForwardFailed", to), true);
    ++Results.ErrorCount;
    return false;
}

void TMailSender::Close()
{
    // QUIT is sent only when a client exists, and its result is ignored.
    if (Smtp)
        Smtp->Quit();
    Smtp.reset();
    Relay.reset();
}
