#pragma once
#include <string>
#include <vector>

// Where a complaint about a message can go: the addresses its header fields and its
// text carry, and the domains of those addresses and of the hosts its "Received"
// fields name. Code-page texts in, code-page texts out.

struct TFoundAddress {
    std::string Source;  // the header field's name as written, or "MessageText"
    std::string Address;
};

struct TComplaintAddresses {
    std::vector<TFoundAddress> Addresses; // header order, then the text's; once per source
    std::vector<std::string> Domains;     // lower case, sorted, each once
};

// headerText: the stored header lines (folded lines are joined to their field);
// messageText: the stored text of the message.
TComplaintAddresses CollectComplaintAddresses(const std::string& headerText, const std::string& messageText);
