/*
 * Gathers, from a message's header and text, the addresses and domains a complaint could be sent
 * to. Fields splits the header into (name, value) pairs. Received fields add only their hosts as
 * domains; every other field, and then the message text, add extracted addresses. TCollector keeps
 * each address that is valid and new for its source, together with its domain, and Done sorts the
 * domains and drops repeats.
 */
#include "filtering/complaint_addresses.h"

#include "app/utilities.h"
#include "filtering/header_analysis.h"
#include "platform/mbcs.h"

#include <algorithm>
#include <utility>

namespace {

const char kMessageTextSource[] = "MessageText";

// The fields of a header text as (name, value), continuation lines joined on.
std::vector<std::pair<std::string, std::string>> Fields(const std::string& headerText)
{
    std::vector<std::pair<std::string, std::string>> fields;
    std::size_t start = 0;
    while (start < headerText.size()) {
        std::size_t end = headerText.find('\n', start);
        if (end == std::string::npos)
            end = headerText.size();
        std::string line = headerText.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        start = end + 1;
        if (line.empty())
            continue;
        if ((line[0] == ' ' || line[0] == '\t') && !fields.empty())
            fields.back().second += "\r\n" + line;
        else if (const std::size_t colon = line.find(':'); colon != std::string::npos && colon > 0) {
            const std::size_t value = line.find_first_not_of(" \t", colon + 1);
            fields.emplace_back(line.substr(0, colon), value == std::string::npos ? std::string() : line.substr(value));
        }
    }
    return fields;
}

bool IsDottedNumber(const std::string& host)
{
    return host.find_first_not_of("0123456789.") == std::string::npos;
}

class TCollector {
public:
    void AddAddress(const std::string& source, const std::string& address)
    {
        if (!IsValidEmailAddress(address))
            return;
        // Both source and address are compared without regard to case, so "To" and "to" carrying
        // the same address are kept once.
        for (const TFoundAddress& found : Result.Addresses)
            if (AnsiSameText(found.Source, source) && AnsiSameText(found.Address, address))
                return;
        Result.Addresses.push_back({source, address});
        AddDomain(DomainOfAddress(address));
    }
    void AddDomain(const std::string& domain)
    {
        // A bare IP address is no domain an administrator address can be made from.
        if (!domain.empty() && !IsDottedNumber(domain))
            Result.Domains.push_back(AnsiLowerCase(domain));
    }
    TComplaintAddresses Done()
    {
        std::sort(Result.Domains.begin(), Result.Domains.end());
        // Result is moved out, so Done is meant to be called once per collector.
        Result.Domains.erase(std::unique(Result.Domains.begin(), Result.Domains.end()), Result.Domains.end());
        return std::move(Result);
    }

private:
    TComplaintAddresses Result;
};

} // namespace

TComplaintAddresses CollectComplaintAddresses(const std::string& headerText, const std::string& messageText)
{
    TCollector collector;
    for (const auto& [name, value] : Fields(headerText)) {
        if (ReceivedFieldType(name) == kReceivedField) {
            for (const std::string& host : AnalyseReceived(kReceivedField, value).Hosts)
                collector.AddDomain(host);
            continue;
        }
        for (const std::string& address : ExtractAddresses(name, value, true, true))
            collector.AddAddress(name, address);
    }
    for (const std::string& address : ExtractAddresses(kMessageTextField, messageText, true, true))
        collector.AddAddress(kMessageTextSource, address);
    return collector.Done();
}
