#pragma once
#include <QString>

#include <cstdint>
#include <string>
#include <vector>

class TMessageRecord;

// Where the main window's "send error message" goes for a stored message: for each
// recipient bit in the order 1, 2, 4, 8, 16 the sender (the "Sender" field, else the
// From text), the "Reply-To" field, and "abuse@", "postmaster@" and "webmaster@" the
// sender's domain. A recipient that cannot be formed is left out.
std::vector<std::string> ErrorMessageRecipients(const TMessageRecord& message, std::uint16_t bits);

// Why no error message can go out with the chosen template (a path) to the recipients
// formed; empty when it can.
QString ErrorMessageRefusal(const std::string& templateFile, const std::vector<std::string>& recipients);
