#pragma once
#include "app/date_time.h"
#include "filtering/filter_codes.h"

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

class TMessageRecord;

// One text a rule may test. Its contains-word form (punctuation and white space turned
// into blanks, framed by blanks) is made the first time a rule asks for it.
class TFilterText {
public:
    TFilterText() = default;
    explicit TFilterText(std::string text) : Value(std::move(text)) {}
    // Refers to a text that outlives it (a part of the record) instead of copying it.
    explicit TFilterText(const std::string* borrowed) : Borrowed(borrowed) {}

    const std::string& Text() const { return Borrowed ? *Borrowed : Value; }
    const std::string& Words() const;

private:
    std::string Value;
    const std::string* Borrowed = nullptr;
    mutable std::string WordsValue;
    mutable bool WordsReady = false;
};

// A text as received and lower-cased.
struct TFilterTextForms {
    TFilterText Received;
    TFilterText Lower;
};

// The user parts and domains of the addresses of a look-in set, one entry per address
// in each list.
struct TAddressLists {
    std::vector<std::string> Users;
    std::vector<std::string> LowerUsers;
    std::vector<std::string> Domains;
    std::vector<std::string> LowerDomains;

    void Append(const TAddressLists& other);
};

// One message prepared for the rules: every transformation a rule needs is made once
// here, the first time a rule asks for it, so that a rule only searches. Built for one
// classification on one thread.
class TFilterMessageContext {
public:
    // defaultLookIn: the setting DefaultLookInConditionExtInfo, whose merged lists are
    // built at once.
    TFilterMessageContext(const TMessageRecord& message, std::int32_t defaultLookIn);
    TFilterMessageContext(const TFilterMessageContext&) = delete;
    TFilterMessageContext& operator=(const TFilterMessageContext&) = delete;

    const TMessageRecord& Message() const { return *Record; }

    // The merged lists of a look-in set: the default set's are kept, any other set's
    // are rebuilt when asked for (and kept while the same set is asked for again).
    const TAddressLists& AddressLists(std::int32_t lookIn);
    // The lists of one look-in field (kLookInFrom, ...).
    const TAddressLists& FieldAddressLists(std::int32_t lookInBit) const;
    // Whole addresses, lower-cased, of one look-in field.
    const std::vector<std::string>& LowerAddresses(std::int32_t lookInBit) const;

    TDateTime MessageDate() const { return Date; }
    const TFilterTextForms& Subject() const { return SubjectForms; }
    const std::string& LowerHeaderText() const;
    // Per text part of the message its variants (the text, and its other forms where
    // the part has them), each as received and lower-cased.
    const std::vector<std::vector<TFilterTextForms>>& TextParts() const { return Parts; }

    // The value a header rule tests: the field's value (the Received names cut to their
    // part), or with addressesOnly the addresses found in it joined by blanks.
    const TFilterTextForms& HeaderRuleValue(const std::string& name, bool addressesOnly);
    // Whether some header line starts with the name and ":" (without regard to case).
    bool HasHeaderLine(const std::string& name) const;

private:
    int FieldIndex(std::int32_t lookInBit) const;
    // Parses the addresses of the look-in field at index i, once.
    void ReadField(int i) const;
    void BuildLists(std::int32_t lookIn, TAddressLists& lists) const;

    const TMessageRecord* Record;
    mutable std::array<TAddressLists, kLookInFieldCount> FieldLists;
    mutable std::array<std::vector<std::string>, kLookInFieldCount> FieldAddresses;
    mutable std::uint32_t FieldsRead = 0;
    std::int32_t DefaultLookIn;
    bool DefaultListsBuilt = false;
    TAddressLists DefaultLists;
    std::int32_t OtherLookIn = -1;
    TAddressLists OtherLists;
    TDateTime Date = 0;
    TFilterTextForms SubjectForms;
    mutable std::string LowerHeader;
    mutable bool LowerHeaderMade = false;
    std::vector<std::vector<TFilterTextForms>> Parts;
    std::map<std::pair<std::string, bool>, TFilterTextForms> HeaderValues;
};
