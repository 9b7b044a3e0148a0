/*
 * Prepares what the add-filter wizard offers from a stored message and builds the rule the wizard
 * writes, without using any widget. ProposalsOf gathers the sender addresses, subject, texts,
 * header lines and country codes once. The wizard then calls EntryAddress and SenderEntryShown for
 * the sender page, HeaderItems for the header page, and WizardRule for the rule it shows and
 * stores.
 */
#include "ui/rules/add_filter_logic.h"

#include "app/settings.h"
#include "app/utilities.h"
#include "filtering/filter_codes.h"
#include "filtering/header_analysis.h"
#include "storage/message_record.h"

#include <algorithm>

namespace {

// Splits on LF and drops a CR before it. Text that ends in a newline adds no empty last line,
// 'a\r\n\r\nb' gives 'a', '' and 'b', and empty text gives no lines.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

// Joins the items with one blank between them, so {'a@b', 'c@d'} gives 'a@b c@d'.
std::string Joined(const std::vector<std::string>& items)
{
    std::string text;
    for (const std::string& item : items)
        text += (text.empty() ? "" : " ") + item;
    return text;
}

} // namespace

TAddFilterProposals ProposalsOf(const TMessageRecord& message)
{
    TAddFilterProposals p;
    const std::pair<const char*, std::string> senders[] = {{"From", message.From()},
                                                           {"Sender", message.HeaderValue("Sender")},
                                                           {"Reply-To", message.HeaderValue("Reply-To")},
                                                           {"Return-Path", message.HeaderValue("Return-Path")}};
    // Each address keeps the name of its field as a prefix, so EntryAddress and SenderEntryShown
    // can split it at the first ': '.
    for (const auto& [name, value] : senders)
        for (const std::string& address : ExtractAddresses(name, value, true, true))
            if (!address.empty())
                p.SenderEntries.push_back(std::string(name) + ": " + address);
    p.Subject = message.Subject();
    p.FullText = message.AllText();
    // Compressed text is taken only when the message reports some; an empty string tells the
    // wizard to drop that tab.
    if (message.HasCompressibleText())
        p.CompressedText = message.CompressedText();
    p.HeaderLines = Lines(message.HeaderText());
    // Codes from all Received fields are sorted and duplicates are removed, so DE, FR, DE becomes
    // DE, FR.
    p.CountryCodes = AnalyseReceived(kReceivedField, message.HeaderValue("Received")).CountryCodes;
    std::sort(p.CountryCodes.begin(), p.CountryCodes.end());
    p.CountryCodes.erase(std::unique(p.CountryCodes.begin(), p.CountryCodes.end()), p.CountryCodes.end());
    return p;
}

std::string EntryAddress(const std::string& entry)
{
    const std::size_t sep = entry.find(": ");
    // An entry without ': ' is returned whole.
    return sep == std::string::npos ? entry : entry.substr(sep + 2);
}

std::string SenderEntryShown(const std::string& entry, bool ignoreUser)
{
    if (!ignoreUser)
        return entry;
    const std::size_t sep = entry.find(": ");
    // Without a separator the prefix is empty and only the domain is returned.
    const std::string name = sep == std::string::npos ? std::string() : entry.substr(0, sep + 2);
    return name + DomainOfAddress(EntryAddress(entry));
}

std::vector<THeaderItem> HeaderItems(const std::vector<std::string>& lines, bool addressesOnly)
{
    std::vector<THeaderItem> fields;
    for (const std::string& line : lines) {
        const std::string name = HeaderFieldName(line);
        // A line with no field name, or one starting with a blank or tab, continues the previous
        // field, and such a line before any field is dropped. A new field's value starts after the
        // name and the two characters that follow it.
        const bool continues = name.empty() || line[0] == ' ' || line[0] == '\t';
        if (continues && !fields.empty())
            fields.back().Value += "\r\n" + line;
        else if (!continues)
            fields.push_back({name, line.substr(name.size() + 2)});
    }
    std::vector<THeaderItem> items;
    for (THeaderItem& field : fields) {
        if (addressesOnly) {
            // Received-type fields go through AnalyseReceived and other fields through
            // ExtractAddresses. Either list is joined by blanks, and a field with no addresses
            // ends up with an empty value and is dropped below.
            const int received = ReceivedFieldType(field.Name);
            field.Value = Joined(received != kNoField ? AnalyseReceived(kReceivedField, field.Value).Addresses
                                                      : ExtractAddresses(field.Name, field.Value, true, true));
        }
        if (!field.Value.empty())
            items.push_back(field);
    }
    return items;
}

TFilterRecord WizardRule(std::uint8_t type, const std::string& text, const std::string& headerName,
                         bool ignoreUserOrAddressOnly)
{
    TSettings settings;
    TFilterRecord record;
    TGeneralFilterRecord& f = record.Filter;
    f.FilterType = type;
    f.ActionType = static_cast<std::uint8_t>(settings.DefaultFilterActionType());
    // Only the complain and error actions carry extra info from the settings; every other action
    // gets 0.
    f.ActionExtInfo = f.ActionType == kComplainAndKillAction
                          ? static_cast<std::uint16_t>(settings.DefaultComplainToActionExtInfo())
                      : f.ActionType == kErrorAndKillAction
                          ? static_cast<std::uint16_t>(settings.DefaultSendErrorMessageToActionExtInfo())
                          : 0;
    // Only the sender rule has a second condition; the others keep the record's unset
    // code, as every other way of making a rule does.
    switch (type) {
    case kSenderFilter:
        // With the user ignored, text is the domain the sender page shows and goes alone into the
        // second condition. Otherwise the address is split into user and domain, and both are
        // matched exactly.
        if (ignoreUserOrAddressOnly) {
            f.ConditionType = kNoCondition;
            f.Condition2 = text;
        } else {
            f.ConditionType = kEquals;
            f.Condition = UserOfAddress(text);
            f.Condition2 = DomainOfAddress(text);
        }
        f.ConditionType2 = kEquals;
        f.ConditionExtInfo = settings.DefaultLookInConditionExtInfo();
        break;
    case kHeaderFilter:
        f.ConditionType = kContains;
        f.Condition = text;
        f.Condition2 = headerName;
        // For header rules Condition2 holds the field name, not a second operand.
        if (ignoreUserOrAddressOnly)
            f.Flags |= kAddressPartOnlyFlag;
        break;
    default:
        // Subject, message text and any other type match when the text is contained anywhere.
        f.ConditionType = kContains;
        f.Condition = text;
        break;
    }
    return record;
}
