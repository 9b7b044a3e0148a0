#pragma once
#include "checking/outgoing_message.h"
#include "filtering/complaints_file.h"
#include "storage/account_record.h"
#include "storage/message_record.h"

#include <string>

// The messages a check sends about a stored message, built with GMime. Texts come in
// the code page; header words that are not ASCII are RFC 2047 encoded in the code page's
// charset, bodies declare that charset and travel base64 or quoted-printable, so any
// server passes them unchanged. Date and Message-Id are set; CR and LF inside a subject
// become blanks, so that no text can add a header line.

// A complaint or error message from a template, to the addresses of the to text (an
// address list). The stored message needs its header text and text parts.
TOutgoingMessage ComposeComplaint(const TComplaintsFile& complaint, const TMessageRecord& message,
                                  const TAccountRecord& account, const std::string& to);

// The stored message sent on: its text parts with their stored content types, and with
// includeAttachments the saved attachment files that still exist. Subject and priority
// are the stored ones, Reply-To the stored From, From the account.
TOutgoingMessage ComposeForward(const TMessageRecord& message, const TAccountRecord& account,
                                const std::string& to, const std::string& cc, bool includeAttachments);

// A spam report: the stored message's full text as the body.
TOutgoingMessage ComposeSpamReport(const TMessageRecord& message, const TAccountRecord& account,
                                   const std::string& to);
