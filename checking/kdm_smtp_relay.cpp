/*
 * Delivers outgoing mail straight to the mail exchangers of the recipient's domain. Prepare must
 * run first: it gathers the system's and the user's DNS servers into DnsServerList. Send then
 * calls GetMailServers, which asks those servers in turn until one answers the MX query, and tries
 * each exchanger by SMTP until one takes the message. The exchangers of the last lookup are kept,
 * so Send can connect to an address the answer carried instead of the host name.
 */
#include "checking/kdm_smtp_relay.h"

#include "app/string_table.h"
#include "checking/smtp_client.h"
#include "platform/dns_servers.h"

#include <algorithm>

ENoDnsIp::ENoDnsIp() : std::runtime_error(LoadNamedText("RelayNoDnsIp")) {}
ECannotResolveDNS::ECannotResolveDNS() : std::runtime_error(LoadNamedText("RelayCannotResolveDns")) {}
ECannotSendMessage::ECannotSendMessage() : std::runtime_error(LoadNamedText("RelayCannotSendMessage")) {}

void GetDnsIp(std::vector<std::string>& list)
{
    list = SystemDnsServers();
}

// Compares each item with those already kept, which suits the few DNS servers and exchangers it
// gets; the first of equal items stays where it was.
void DeleteUnsortedStringsDupItems(std::vector<std::string>& list)
{
    std::vector<std::string> kept;
    for (std::string& item : list)
        if (std::find(kept.begin(), kept.end(), item) == kept.end())
            kept.push_back(std::move(item));
    list = std::move(kept);
}

TKDMSMTPRelay::TKDMSMTPRelay(TAbortSignal& abort) : Abort(abort) {}

const std::vector<std::string>& TKDMSMTPRelay::GetAutoDetectedDnsIp()
{
    if (!AutoDetected) {
        GetDnsIp(AutoDetectedDnsIp);
        // An empty detection is not marked as done, so the next call asks the system again.
        AutoDetected = !AutoDetectedDnsIp.empty();
    }
    return AutoDetectedDnsIp;
}

void TKDMSMTPRelay::Prepare()
{
    IsPrepared = false;
    DnsServerList.clear();
    if (UseAutoDetectedDnsIp) {
        const std::vector<std::string>& detected = GetAutoDetectedDnsIp();
        DnsServerList.insert(DnsServerList.end(), detected.begin(), detected.end());
    }
    if (UseUserDefinedDnsIp)
        DnsServerList.insert(DnsServerList.end(), UserDefinedDnsIp.begin(), UserDefinedDnsIp.end());
    if (DnsServerList.empty())
        throw ENoDnsIp();
    // A server that is both detected and user-defined is asked only once.
    DeleteUnsortedStringsDupItems(DnsServerList);
    IsPrepared = true;
}

bool TKDMSMTPRelay::GetMailServers(const std::string& address)
{
    MailServerList.clear();
    Exchangers.clear();
    std::size_t at = address.find('@');
    // An address without '@' gives an empty domain, which is still looked up.
    std::string domain = at == std::string::npos ? std::string() : address.substr(at + 1);
    for (const std::string& server : DnsServerList) {
        if (Abort.Aborted())
            return false;
        if (!LookUpMailExchangers(server, DnsPort, domain, Timeout, Exchangers))
            continue;
        for (const TMailExchanger& exchanger : Exchangers)
            MailServerList.push_back(exchanger.Host);
        DeleteUnsortedStringsDupItems(MailServerList);
        return true;
    }
    return false;
}

void TKDMSMTPRelay::Send(const TOutgoingMessage& message)
{
    if (message.Recipients.empty() || !GetMailServers(message.Recipients.front()))
        throw ECannotResolveDNS();
    for (const std::string& host : MailServerList) {
        // An exchanger whose answer carried an address is reached by that address; otherwise the
        // host name is resolved when connecting.
        auto exchanger = std::find_if(Exchangers.begin(), Exchangers.end(),
                                      [&](const TMailExchanger& e) { return e.Host == host && !e.Address.empty(); });
        TSmtpClient client(Abort);
        client.Connection().SetProxy(Proxy);
        client.Connection().SetConnectTimeout(Timeout);
        client.Connection().SetReadTimeout(Timeout);
        bool sent = client.Connect(exchanger == Exchangers.end() ? host : exchanger->Address, SmtpPort, false) &&
                    client.Send(message);
        // The session is ended whether or not the message went.
        client.Quit();
        if (sent)
            return;
    }
    throw ECannotSendMessage();
}
