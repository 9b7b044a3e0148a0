#pragma once
#include <cstdint>
#include <string>

class TCliArgs;

// For a sending command: the home is set up and locked, and --account and --uidl name an
// account (without regard to case) and a message of its inbox file (in any folder).
// Returns kExitOk, else the exit code after an error line.
int FindStoredMessage(const TCliArgs& args, std::int32_t& accountId, std::int32_t& position);

// Whether the text holds at least one valid address (an address list).
bool HasValidAddress(const std::string& addressList);
