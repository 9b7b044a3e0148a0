/*
 * Rejects envelope addresses that are empty or hold CR, LF or NUL.
 */
#include "checking/outgoing_message.h"

bool IsSafeEnvelopeAddress(const std::string& address)
{
    return !address.empty() && address.find_first_of(std::string("\r\n\0", 3)) == std::string::npos;
}
