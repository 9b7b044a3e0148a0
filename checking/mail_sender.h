#pragma once
#include "checking/abort_signal.h"
#include "checking/check_account_results.h"
#include "checking/mail_proxy.h"
#include "checking/outgoing_message.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class TAccountRecord;
class TComplaintsFile;
class TKDMSMTPRelay;
class TMessageRecord;
class TSmtpClient;

// The outgoing mail of one check thread: complaints, error messages, forwards and spam
// reports about stored messages, through the account's SMTP server or by direct
// delivery. The SMTP client and the relay are made on first need and kept until Close;
// a connection or login that failed leaves them unusable, so that failure is counted
// once and every later send finds nothing to send through. Progress goes to the status
// callback, counts into the results. Worker thread.
class TMailSender {
public:
    using TStatus = std::function<void(const std::string& text, bool error)>;

    // Everything passed must outlive the sender.
    TMailSender(const TAccountRecord& account, const TMailProxy& proxy, TAbortSignal& abort,
                TCheckAccountResults& results, TStatus status);
    ~TMailSender();

    // Makes the SMTP client (or the relay) and connects (or prepares) it; nothing when it
    // exists already.
    void ConnectOutgoing(bool useRelay);
    // The SMTP client is connected, or the relay prepared.
    bool Usable(bool useRelay) const;

    // To the recipients text, from the template, about the stored message.
    bool SendRequestedComplaint(bool isErrorMessage, const TComplaintsFile& complaint, bool useRelay,
                                const std::string& recipients, const TMessageRecord& message);
    // To the addresses of the recipient bits (1 sender, 2 reply addresses, 4 abuse@,
    // 8 postmaster@, 16 webmaster@ of the sender's domain), one message per bit. True when
    // no send failed, also when there was nobody to send to.
    bool SendAutomaticComplaint(bool isErrorMessage, const TComplaintsFile& complaint, std::uint16_t recipientFlags,
                                bool useRelay, const TMessageRecord& message);
    // The stored message sent on, or as a spam report (its full source as the body).
    bool ForwardStoredMessage(const TMessageRecord& message, const std::string& to, const std::string& cc,
                              bool useRelay, bool reportSpam, bool includeAttachments);

    // QUIT when connected; frees the client and the relay. Failures are of no interest.
    void Close();

private:
    bool Deliver(const TOutgoingMessage& message, bool useRelay);
    bool SendComplaintTo(bool isErrorMessage, const TComplaintsFile& complaint, bool useRelay, const std::string& to,
                         const TMessageRecord& message);

    const TAccountRecord& Account;
    const TMailProxy& Proxy;
    TAbortSignal& Abort;
    TCheckAccountResults& Results;
    TStatus Status;
    std::unique_ptr<TSmtpClient> Smtp;
    std::unique_ptr<TKDMSMTPRelay> Relay;
};
