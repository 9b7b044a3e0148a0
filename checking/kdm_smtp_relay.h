#pragma once
#include "checking/abort_signal.h"
#include "checking/mail_proxy.h"
#include "checking/outgoing_message.h"
#include "platform/mx_lookup.h"

#include <stdexcept>
#include <string>
#include <vector>

// The relay's failures; what() is the string table's text in the code page.
class ENoDnsIp : public std::runtime_error {
public:
    ENoDnsIp();
};
class ECannotResolveDNS : public std::runtime_error {
public:
    ECannotResolveDNS();
};
class ECannotSendMessage : public std::runtime_error {
public:
    ECannotSendMessage();
};

// Direct delivery: a message goes by SMTP straight to the mail exchangers of its first
// recipient's domain, found by MX queries to the DNS servers of the system and of the
// user, asked in turn. For a worker thread; every call blocks. The exceptions stay
// inside the thread that calls (the check thread turns them into status texts).
class TKDMSMTPRelay {
public:
    // The signal must outlive the relay.
    explicit TKDMSMTPRelay(TAbortSignal& abort);

    int Timeout = 5000; // ms: each DNS query and each SMTP read
    bool UseAutoDetectedDnsIp = true;
    bool UseUserDefinedDnsIp = false;
    std::vector<std::string> UserDefinedDnsIp;

    // The proxy of the SMTP sessions (the mail proxy of a check).
    void SetProxy(const TMailProxy& proxy) { Proxy = proxy; }
    // The ports asked: 53 for DNS and 25 for SMTP, other ones in tests.
    void SetDnsPort(int port) { DnsPort = port; }
    void SetSmtpPort(int port) { SmtpPort = port; }

    // Builds the list of DNS servers to ask; throws ENoDnsIp when there is none.
    void Prepare();
    bool Prepared() const { return IsPrepared; }
    // Delivers the message to the exchangers of its first recipient's domain, one after
    // the other until one takes it; throws ECannotResolveDNS or ECannotSendMessage.
    void Send(const TOutgoingMessage& message);
    // The MX lookup for the domain of an address: the first DNS server with an answer
    // gives the mail servers, in the answer's order without repeats.
    bool GetMailServers(const std::string& address);
    const std::vector<std::string>& MailServers() const { return MailServerList; }
    const std::vector<std::string>& DnsServers() const { return DnsServerList; }
    // The system's DNS servers, found on first use.
    const std::vector<std::string>& GetAutoDetectedDnsIp();

private:
    TAbortSignal& Abort;
    TMailProxy Proxy;
    int DnsPort = 53;
    int SmtpPort = 25;
    bool IsPrepared = false;
    bool AutoDetected = false;
    std::vector<std::string> AutoDetectedDnsIp;
    std::vector<std::string> DnsServerList;
    std::vector<std::string> MailServerList;
    std::vector<TMailExchanger> Exchangers; // of the last lookup, with any addresses given
};

// Fills the list with the system's DNS server addresses (the platform's resolver
// configuration).
void GetDnsIp(std::vector<std::string>& list);

// Removes every entry equal (case-sensitive) to an entry before it; the others keep
// their order.
void DeleteUnsortedStringsDupItems(std::vector<std::string>& list);
