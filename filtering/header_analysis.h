#pragma once
#include "app/date_time.h"

#include <string>
#include <vector>

// Analyzers of header field values: the addresses a field carries, the hosts and
// country codes of "Received" fields, dates. Values are code-page texts as read by the
// header-list rule (every occurrence joined with CR LF). All stateless and thread-safe;
// hostile values give empty lists or an illegal-date verdict, never an error.

// Header field types: the position of the name in HeaderNames(), from 1; 0 stands for
// the message text.
constexpr int kMessageTextField = 0;
constexpr int kCcField = 1;
constexpr int kErrorsToField = 9;
constexpr int kFromField = 10;
constexpr int kMessageIdField = 13;
constexpr int kReceivedField = 17;
constexpr int kReceivedOnlyFirstField = 18;
constexpr int kReceivedExceptFirstField = 19;
constexpr int kReplyToField = 21;
constexpr int kReturnPathField = 22;
constexpr int kSenderField = 23;
constexpr int kToField = 26;
constexpr int kComplainToField = 27;
constexpr int kNoField = 255;

// The 38 names the header rule dialog offers, in order.
const std::vector<std::string>& HeaderNames();
// The type of a name (without regard to case): its position in HeaderNames(), 0 for
// "messagetext", kNoField for any other name.
int HeaderFieldType(const std::string& name);
// 17, 18 or 19 for the three Received names, else kNoField.
int ReceivedFieldType(const std::string& name);
bool IsReceivedFieldType(int type);

bool CarriesAddresses(int type);
bool CarriesDomains(int type);
bool CarriesAddresses(const std::string& name);
bool CarriesDomains(const std::string& name);

// Whole addresses (both wanted), user parts or domains found in a field's value: From,
// Reply-To and Sender as one mailbox, To and Cc as address lists (invalid addresses
// left out), other fields that carry addresses or domains by a token scan.
std::vector<std::string> ExtractAddresses(int type, const std::string& value, bool wantUser, bool wantDomain);
std::vector<std::string> ExtractAddresses(const std::string& name, const std::string& value, bool wantUser,
                                          bool wantDomain);
// The address of the value parsed as one mailbox; empty when it does not parse.
std::string MailboxAddress(const std::string& value);

// An Internet date (RFC 822 style with its zone) in local time; 0 when it is not legal.
TDateTime HeaderDate(const std::string& value);
bool IsLegalDate(const std::string& value);
TDateTime DateOrNow(const std::string& value);

// Received(Only First) keeps the bottom-most field, Received(Except First) the others.
std::string NormaliseReceived(int type, const std::string& value);
// Cuts every line at its first ";" and checks that what follows is a legal date; false
// when some date is illegal.
bool StripReceivedDates(const std::string& text, std::string& stripped);

struct TReceivedInfo {
    std::vector<std::string> Addresses;
    std::vector<std::string> Hosts;
    std::vector<std::string> CountryCodes; // lower case
};
TReceivedInfo ExtractReceived(const std::string& text);
// Normalise, strip the dates, extract.
TReceivedInfo AnalyseReceived(int type, const std::string& value);
// The date after the first ";" of the first line, or now.
TDateTime ReceivedDate(const std::string& value);

// The file name of a Content-Type or Content-Disposition value ("filename="), without
// quotes and folders ("\", ":" and "/" separate them); empty when there is none.
std::string AttachmentFileName(const std::string& value);
