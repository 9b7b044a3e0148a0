/*
 * Prepares one message for rule matching: it holds original and lowercased forms of the subject,
 * the text parts and the header values, plus address lists per look-in field. The constructor does
 * the text work up front. Address fields, the lowercased header and header values are read only
 * when a rule first asks, and then cached inside the context, even through const methods. The
 * context keeps a pointer to the message record and refers to its part texts, so the record must
 * stay alive and unchanged while the context is used.
 */
#include "filtering/filter_message_context.h"

#include "filtering/filter_lists.h"
#include "filtering/header_analysis.h"
#include "platform/mbcs.h"
#include "storage/message_record.h"
#include "storage/text_compressor.h"

#include <cctype>

namespace {

// The header field type of each look-in field, in bit order.
constexpr int kLookInFieldTypes[kLookInFieldCount] = {kCcField,      kErrorsToField,   kFromField,  kMessageIdField,
                                                      kReceivedField, kReplyToField,   kReturnPathField,
                                                      kSenderField,  kToField,         kComplainToField};

std::string JoinWithBlanks(const std::vector<std::string>& parts)
{
    // For example, {"a", "b"} gives "a b", and an empty list gives "".
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0)
            out += ' ';
        out += parts[i];
    }
    return out;
}

TFilterTextForms FormsOf(const std::string& text)
{
    // Each form pairs the text as given with its lowercase copy, for case-sensitive and
    // case-insensitive rules.
    return {TFilterText(text), TFilterText(AnsiLowerCase(text))};
}

} // namespace

const std::string& TFilterText::Words() const
{
    if (!WordsReady) {
        const std::string& text = Text();
        WordsValue.reserve(text.size() + 2);
        // The result starts and ends with a blank, and each ASCII punctuation or whitespace
        // character becomes a blank, so every word is framed by blanks. "Hi, you!" gives " Hi  you
        // ". Multi-byte characters are copied whole, so their bytes are never mistaken for
        // punctuation.
        WordsValue.assign(1, ' ');
        for (std::size_t i = 0; i < text.size();) {
            std::size_t n = CharLength(text, i);
            auto c = static_cast<unsigned char>(text[i]);
            if (n == 1 && c < 0x80 && (std::ispunct(c) || std::isspace(c)))
                WordsValue += ' ';
            else
                WordsValue.append(text, i, n);
            i += n;
        }
        WordsValue += ' ';
        WordsReady = true;
    }
    return WordsValue;
}

void TAddressLists::Append(const TAddressLists& other)
{
    // The four lists stay parallel: entry k of each describes the same address.
    Users.insert(Users.end(), other.Users.begin(), other.Users.end());
    LowerUsers.insert(LowerUsers.end(), other.LowerUsers.begin(), other.LowerUsers.end());
    Domains.insert(Domains.end(), other.Domains.begin(), other.Domains.end());
    LowerDomains.insert(LowerDomains.end(), other.LowerDomains.begin(), other.LowerDomains.end());
}

TFilterMessageContext::TFilterMessageContext(const TMessageRecord& message, std::int32_t defaultLookIn)
    : Record(&message), DefaultLookIn(defaultLookIn)
{
    Date = HeaderDate(message.HeaderValue("Date"));
    SubjectForms = FormsOf(message.Subject());
    // Rules test every part as received and, where the compressor takes the part's
    // type (it takes every type), its compressed text as well.
    for (const TTextPartInfo& part : message.TextParts()) {
        // The record outlives the context: its text is referred to, not copied.
        std::vector<TFilterTextForms> variants;
        variants.push_back({TFilterText(&part.Text), TFilterText(AnsiLowerCase(part.Text))});
        std::string contentType = message.PartContentType(part);
        if (TTextCompressor::CanCompress(contentType)) {
            std::string compressed = TTextCompressor::CompressText(part.Text, contentType);
            TFilterText lower(AnsiLowerCase(compressed));
            variants.push_back({TFilterText(std::move(compressed)), std::move(lower)});
        }
        Parts.push_back(std::move(variants));
    }
}

int TFilterMessageContext::FieldIndex(std::int32_t lookInBit) const
{
    // Only a single bit has an index; for example, 16 gives 4 (Received). A combined set gives -1.
    for (int i = 0; i < kLookInFieldCount; ++i)
        if (lookInBit == (1 << i))
            return i;
    return -1;
}

void TFilterMessageContext::ReadField(int i) const
{
    // FieldsRead has one bit per field, so each header field is parsed at most once per message.
    if (FieldsRead & (1u << i))
        return;
    FieldsRead |= 1u << i;
    const auto index = static_cast<std::size_t>(i);
    TAddressLists& lists = FieldLists[index];
    std::vector<std::string>& whole = FieldAddresses[index];
    for (const std::string& address :
         ExtractAddresses(kLookInFieldTypes[i], Record->HeaderValue(LookInFieldNames()[index]), true, true)) {
        std::size_t at = address.find('@');
        // An address without '@' has an empty user part, and its whole text counts as the domain.
        std::string user = at == std::string::npos ? std::string() : address.substr(0, at);
        std::string domain = at == std::string::npos ? address : address.substr(at + 1);
        lists.LowerUsers.push_back(AnsiLowerCase(user));
        lists.LowerDomains.push_back(AnsiLowerCase(domain));
        lists.Users.push_back(std::move(user));
        lists.Domains.push_back(std::move(domain));
        whole.push_back(AnsiLowerCase(address));
    }
}

void TFilterMessageContext::BuildLists(std::int32_t lookIn, TAddressLists& lists) const
{
    // Fields are appended in bit order, so the list order does not depend on the order of the
    // rules.
    lists = TAddressLists();
    for (int i = 0; i < kLookInFieldCount; ++i)
        if (lookIn & (1 << i)) {
            ReadField(i);
            lists.Append(FieldLists[static_cast<std::size_t>(i)]);
        }
}

const TAddressLists& TFilterMessageContext::AddressLists(std::int32_t lookIn)
{
    // The default set is built once. One further slot holds the last other set, so alternating
    // between two non-default sets rebuilds on each call, and a reference returned earlier for
    // another set then shows the new contents.
    if (lookIn == DefaultLookIn) {
        if (!DefaultListsBuilt)
            BuildLists(DefaultLookIn, DefaultLists);
        DefaultListsBuilt = true;
        return DefaultLists;
    }
    if (lookIn != OtherLookIn) {
        BuildLists(lookIn, OtherLists);
        OtherLookIn = lookIn;
    }
    return OtherLists;
}

const TAddressLists& TFilterMessageContext::FieldAddressLists(std::int32_t lookInBit) const
{
    static const TAddressLists kNone;
    int i = FieldIndex(lookInBit);
    if (i < 0)
        return kNone;
    ReadField(i);
    return FieldLists[static_cast<std::size_t>(i)];
}

const std::vector<std::string>& TFilterMessageContext::LowerAddresses(std::int32_t lookInBit) const
{
    static const std::vector<std::string> kNone;
    int i = FieldIndex(lookInBit);
    if (i < 0)
        return kNone;
    ReadField(i);
    return FieldAddresses[static_cast<std::size_t>(i)];
}

const std::string& TFilterMessageContext::LowerHeaderText() const
{
    if (!LowerHeaderMade)
        LowerHeader = AnsiLowerCase(Record->HeaderText());
    LowerHeaderMade = true;
    return LowerHeader;
}

const TFilterTextForms& TFilterMessageContext::HeaderRuleValue(const std::string& name, bool addressesOnly)
{
    // Names are lowercased for the key, so "Subject" and "subject" share one cached entry.
    // Addresses-only and full values are cached separately.
    auto key = std::make_pair(AnsiLowerCase(name), addressesOnly);
    auto found = HeaderValues.find(key);
    if (found != HeaderValues.end())
        return found->second;
    int received = ReceivedFieldType(name);
    std::string value;
    // Names that ReceivedFieldType recognises are derived from all the Received fields rather than
    // read as a header of that name.
    if (received != kNoField) {
        std::string all = Record->HeaderValue("Received");
        value = addressesOnly ? JoinWithBlanks(AnalyseReceived(received, all).Addresses)
                              : NormaliseReceived(received, all);
    } else {
        value = Record->HeaderValue(name);
        if (addressesOnly)
            value = JoinWithBlanks(ExtractAddresses(name, value, true, true));
    }
    return HeaderValues.emplace(key, FormsOf(value)).first->second;
}

bool TFilterMessageContext::HasHeaderLine(const std::string& name) const
{
    const std::string& header = LowerHeaderText();
    std::string start = AnsiLowerCase(name) + ":";
    // A match counts only at the start of a line. That way "to:" is not found inside "reply-to:".
    for (std::size_t at = header.find(start); at != std::string::npos; at = header.find(start, at + 1))
        if (at == 0 || header[at - 1] == '\n')
            return true;
    return false;
}
