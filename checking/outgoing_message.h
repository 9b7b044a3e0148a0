#pragma once
#include <string>
#include <vector>

// A message ready for SMTP: the envelope and the message itself.
struct TOutgoingMessage {
    std::string Sender;                  // the address of From
    std::vector<std::string> Recipients; // every address of To and Cc, in that order
    std::string Data;                    // the whole message, CR LF line ends, not dot-stuffed
};

// An address that can go into an SMTP command: not empty, and no CR, LF or NUL that
// would end the command early and start another one.
bool IsSafeEnvelopeAddress(const std::string& address);
