#pragma once
#include "filtering/filter_record.h"

#include <cstdint>
#include <string>
#include <vector>

class TMessageRecord;

// What the add-filter wizard decides without a widget: what a stored message offers
// for a rule, how the header page lists its fields, and the rule the wizard writes.

struct TAddFilterProposals {
    // "From: a@b.c" for every address of From, Sender, Reply-To and Return-Path.
    std::vector<std::string> SenderEntries;
    std::string Subject;
    std::string FullText;
    // Empty when no part has compressible text.
    std::string CompressedText;
    std::vector<std::string> HeaderLines;
    // Of the Received fields, sorted, each once.
    std::vector<std::string> CountryCodes;
};

TAddFilterProposals ProposalsOf(const TMessageRecord& message);

// The address of a sender entry (what follows the first ": ").
std::string EntryAddress(const std::string& entry);
// The entry as the sender page shows it: with ignoreUser the field name and the domain.
std::string SenderEntryShown(const std::string& entry, bool ignoreUser);

// One item of the header page.
struct THeaderItem {
    std::string Name;
    std::string Value;
};

// The fields of the header lines: a line without a name, or one that starts with a
// blank, continues the field before it. A field with an empty value is left out; with
// addressesOnly the value is the addresses found in it, joined by blanks, and a field
// without any is left out.
std::vector<THeaderItem> HeaderItems(const std::vector<std::string>& lines, bool addressesOnly);

// The longest text a rule's operand holds, in code-page bytes.
constexpr int kMaxSelectionBytes = 63;

// The rule the wizard's finish writes, with the default action of the settings.
// sender (type 0): text is the address, ignoreUserOrAddressOnly keeps its domain only;
// subject and message text (1, 2): text is the selection; header (4): the selection of
// the field headerName, ignoreUserOrAddressOnly the address-only flag.
TFilterRecord WizardRule(std::uint8_t type, const std::string& text, const std::string& headerName,
                         bool ignoreUserOrAddressOnly);
