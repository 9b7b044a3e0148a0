#pragma once
#include <string>
#include <vector>

struct TMailExchanger {
    std::string Host;
    std::string Address; // IPv4 address from the answer's additional records; may be empty
};

// Asks one DNS server (an IPv4 or IPv6 address) for the MX records of a domain, once, waiting
// at most about timeoutMs (whole seconds, at least one). The exchangers come back in
// the order of the answer, not sorted by preference; false when the server failed,
// timed out or had no record.
bool LookUpMailExchangers(const std::string& server, int port, const std::string& domain, int timeoutMs,
                          std::vector<TMailExchanger>& exchangers);
