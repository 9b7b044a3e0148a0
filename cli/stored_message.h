#pragma once
#include <cstdint>
#include <string>

// The stored message a sending command names: the account by name (without regard to
// case) and the message of its inbox file by UIDL, in any folder. On failure an error
// line is printed and false returned (exit code 2).
bool FindStoredMessage(const std::string& accountName, const std::string& uidl, std::int32_t& accountId,
                       std::int32_t& position);
