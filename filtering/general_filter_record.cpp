/*
 * Decodes, encodes, matches, compares and describes general filter records. A record stores a
 * type, two condition codes, each with a fixed-size operand block, then flags, ConditionExtInfo
 * and the action. Read decodes the blocks by type: two bytes for priorities, little-endian doubles
 * for dates, little-endian int32 for sizes, and otherwise zero-ended text, where the second block
 * holds the raw wildcard program when the rule has wildcards. Matches dispatches on the type to
 * tests over TFilterMessageContext, which supplies received and lower-cased forms of the message.
 * IsSimilarTo and the Describe family work on the same decoded fields.
 */
#include "filtering/general_filter_record.h"

#include "app/string_table.h"
#include "app/utilities.h"
#include "filtering/filter_lists.h"
#include "filtering/filter_message_context.h"
#include "filtering/header_analysis.h"
#include "platform/mbcs.h"
#include "storage/fixed_text.h"
#include "storage/message_record.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>

namespace {

using TBlock = std::array<std::uint8_t, TGeneralFilterRecord::kOperandSize>;

// Both kNoCondition and kUnset mean the condition is absent; Describe and the sender match use
// this to decide whether a second condition exists.
bool IsSet(std::uint8_t condition)
{
    return condition != kNoCondition && condition != kUnset;
}

std::uint64_t Little(const std::uint8_t* p, int bytes)
{
    // Bytes are taken from the highest index down, so p[0] is least significant; e.g. 01 02 00 00
    // with bytes 4 gives 0x0201 = 513.
    std::uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

double LittleDouble(const std::uint8_t* p)
{
    // The eight bytes are copied into the double's storage through memcpy rather than cast.
    std::uint64_t bits = Little(p, 8);
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

std::string BlockText(const TBlock& block)
{
    const auto* begin = reinterpret_cast<const char*>(block.data());
    // The text stops at the first zero byte or after kMaxOperandLength bytes, whichever comes
    // first, so a block with no terminator still gives a bounded string.
    return std::string(begin, strnlen(begin, TGeneralFilterRecord::kMaxOperandLength));
}

bool IsDigit(unsigned char c)
{
    return c >= '0' && c <= '9';
}

// The single-byte C classes; bytes of multi-byte characters belong to none of them.
bool IsPunct(unsigned char c)
{
    return c < 0x80 && std::ispunct(c);
}

bool IsSpace(unsigned char c)
{
    return c < 0x80 && std::isspace(c);
}

bool StartsWith(const std::string& text, const std::string& part)
{
    // An empty part never matches, so "starts with" an empty operand is false and "not starts
    // with" it is true.
    return !part.empty() && text.compare(0, part.size(), part) == 0;
}

bool EndsWith(const std::string& text, const std::string& part)
{
    if (part.empty() || part.size() > text.size())
        return false;
    std::size_t at = text.size() - part.size();
    // The search starts at the tail offset and must find the part exactly there; e.g. "report.exe"
    // with ".exe" gives at 6, and AnsiFind returns 6, so the result is true.
    return AnsiFind(text, part, at) == at;
}

bool StartsWithNumber(const std::string& text)
{
    // A leading run of digits must be followed by the end, punctuation or a space; e.g. "123" and
    // "123 off" pass, "12abc" and "" fail.
    if (text.empty() || !IsDigit(static_cast<unsigned char>(text[0])))
        return false;
    std::size_t i = 0;
    while (i < text.size() && IsDigit(static_cast<unsigned char>(text[i])))
        ++i;
    if (i == text.size())
        return true;
    auto c = static_cast<unsigned char>(text[i]);
    return IsPunct(c) || IsSpace(c);
}

// Digit characters over the length in bytes. Characters are counted as the other class
// tests walk them: the second and fourth bytes of a four-byte GB18030 character are
// digit values but no digits.
bool MostlyDigits(const std::string& text)
{
    // Empty text is never mostly digits, which also keeps the division below from dividing by
    // zero.
    if (text.empty())
        return false;
    std::size_t digits = 0;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t n = CharLength(text, i);
        if (n == 1 && IsDigit(static_cast<unsigned char>(text[i])))
            ++digits;
        i += n;
    }
    // The ratio is digits over bytes, so multi-byte characters lower it; e.g. "12345678-9" has 9
    // digits in 10 bytes, which is 0.9 and passes.
    return static_cast<double>(digits) / static_cast<double>(text.size()) >= 0.9;
}

// Every character is of the class or punctuation, and at least one is of the class.
template <typename TClass>
bool AllOfClassOrPunct(const std::string& text, TClass inClass)
{
    // The flag records whether any character of the class was seen, so empty text or text made
    // only of punctuation fails; e.g. "12-34" passes for digits and "--" does not.
    bool any = false;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t n = CharLength(text, i);
        auto c = static_cast<unsigned char>(text[i]);
        // Any multi-byte character ends the test with false.
        if (n > 1)
            return false;
        if (inClass(c))
            any = true;
        else if (!IsPunct(c))
            return false;
        i += n;
    }
    return any;
}

// The plain condition tests. text is the candidate (received or lower-cased by the
// rule's case flag), received the text in its received case, words the candidate's
// contains-word form when prepared (made here otherwise).
bool TestText(std::uint8_t condition, const std::string& text, const std::string& received,
              const std::string& operand, const std::string* words)
{
    switch (condition) {
    // An empty operand never counts as contained, so "not contains" with an empty operand matches
    // every text.
    case kContains: return !operand.empty() && AnsiFind(text, operand) != std::string::npos;
    case kNotContains: return !TestText(kContains, text, received, operand, words);
    // The word form is built here only when the caller had none prepared. The operand matches only
    // where it stands between two spaces in that form.
    case kContainsWord: {
        std::string made;
        if (!words) {
            made = TFilterText(text).Words();
            words = &made;
        }
        return AnsiFind(*words, " " + operand + " ") != std::string::npos;
    }
    case kEquals: return text == operand;
    case kNotEquals: return text != operand;
    case kStartsWith: return StartsWith(text, operand);
    case kNotStartsWith: return !StartsWith(text, operand);
    case kStartsWithNumber: return StartsWithNumber(text);
    case kEndsWith: return EndsWith(text, operand);
    case kNotEndsWith: return !EndsWith(text, operand);
    case kIsEmpty: return text.empty();
    case kIsNotEmpty: return !text.empty();
    case kMostlyDigits: return MostlyDigits(text);
    case kIsDigits: return AllOfClassOrPunct(text, IsDigit);
    // Upper case is tested on the received text, because a lower-cased candidate could never hold
    // A–Z; only ASCII capitals count for the class.
    case kIsUpperCase: return AllOfClassOrPunct(received, [](unsigned char c) { return c >= 'A' && c <= 'Z'; });
    default: return false;
    }
}

bool TestText(std::uint8_t condition, const TFilterText& text, const TFilterText& received, const std::string& operand)
{
    // The prepared word form is passed only for contains-word, the one condition that reads it.
    return TestText(condition, text.Text(), received.Text(), operand,
                    condition == kContainsWord ? &text.Words() : nullptr);
}

template <typename T>
bool TestNumber(std::uint8_t condition, T value, T from, T to)
{
    // from is the single operand of the comparisons; to is read only by kBetween, which includes
    // both ends. For example, between 10 and 20 matches 10, 15 and 20. Unknown codes never match.
    switch (condition) {
    case kEquals: return value == from;
    case kNotEquals: return value != from;
    case kGreater: return value > from;
    case kGreaterOrEqual: return value >= from;
    case kLess: return value < from;
    case kLessOrEqual: return value <= from;
    case kBetween: return from <= value && value <= to;
    default: return false;
    }
}

bool Contains(const std::vector<std::string>& list, const std::string& item)
{
    // The comparison is exact, so callers pass lists and items of the same case.
    return std::find(list.begin(), list.end(), item) != list.end();
}

// The first "Received" field alone (the top-most line of the joined value).
std::string FirstReceivedField(const TMessageRecord& message)
{
    // The field name is compared without regard to case. The result is empty when the message has
    // no Received field.
    for (const THeaderField& field : message.Headers().Fields)
        if (AnsiSameText(field.Name, "Received"))
            return field.Value;
    return {};
}

} // namespace

// --- stored form ---

void TGeneralFilterRecord::Read(TFileStream& stream)
{
    TBlock first{}, second{};
    // The field order here must mirror Write, field by field.
    FilterType = stream.ReadU8();
    Attributes = stream.ReadU8();
    ConditionType = stream.ReadU8();
    stream.ReadBytes(first.data(), first.size());
    ConditionType2 = stream.ReadU8();
    stream.ReadBytes(second.data(), second.size());
    Flags = stream.ReadU8();
    ConditionExtInfo = stream.ReadI32();
    ActionType = stream.ReadU8();
    ActionExtInfo = stream.ReadU16();

    // The blocks are decoded once the type and the flags are known; the operands that
    // do not belong to the type keep their defaults.
    TGeneralFilterRecord defaults;
    // Every typed operand is reset before decoding, so a record read over an earlier one keeps
    // nothing from it. Priorities take the default of a fresh record; dates and sizes take 0.
    PriorityFrom = PriorityTo = PriorityFrom2 = PriorityTo2 = defaults.PriorityFrom;
    DateFrom = DateTo = DateFrom2 = DateTo2 = 0;
    SizeFrom = SizeTo = SizeFrom2 = SizeTo2 = 0;
    WildcardProgram = TWildcardProgram();
    Condition.clear();
    Condition2.clear();
    // Within each block, priorities use bytes 0 and 1, dates use bytes 0 and 8, and sizes use
    // bytes 0 and 4. The remaining bytes are padding.
    switch (FilterType) {
    case kPriorityFilter:
        PriorityFrom = first[0];
        PriorityTo = first[1];
        PriorityFrom2 = second[0];
        PriorityTo2 = second[1];
        return;
    case kDateFilter:
        DateFrom = LittleDouble(&first[0]);
        DateTo = LittleDouble(&first[8]);
        DateFrom2 = LittleDouble(&second[0]);
        DateTo2 = LittleDouble(&second[8]);
        return;
    case kSizeFilter:
        SizeFrom = static_cast<std::int32_t>(Little(&first[0], 4));
        SizeTo = static_cast<std::int32_t>(Little(&first[4], 4));
        SizeFrom2 = static_cast<std::int32_t>(Little(&second[0], 4));
        SizeTo2 = static_cast<std::int32_t>(Little(&second[4], 4));
        return;
    default: break;
    }
    // Every other type keeps text in the first block. With wildcards, Condition holds the literal
    // parts that the program in the second block works with, and Condition2 stays empty.
    Condition = BlockText(first);
    if (ContainsWildcard())
        std::copy(second.begin(), second.end(), WildcardProgram.Bytes().begin());
    else
        Condition2 = BlockText(second);
}

void TGeneralFilterRecord::WriteOperands(TFileStream& stream, bool second) const
{
    // Each block is always written at its full kOperandSize: the used bytes, then zeros. For
    // example, a priority block writes two bytes and kOperandSize - 2 zeros.
    auto pad = [&](int used) {
        static const std::uint8_t kZeros[kOperandSize] = {};
        stream.WriteBytes(kZeros, static_cast<std::size_t>(kOperandSize - used));
    };
    switch (FilterType) {
    case kPriorityFilter:
        stream.WriteU8(second ? PriorityFrom2 : PriorityFrom);
        stream.WriteU8(second ? PriorityTo2 : PriorityTo);
        pad(2);
        return;
    case kDateFilter:
        stream.WriteDouble(second ? DateFrom2 : DateFrom);
        stream.WriteDouble(second ? DateTo2 : DateTo);
        pad(16);
        return;
    case kSizeFilter:
        stream.WriteI32(second ? SizeFrom2 : SizeFrom);
        stream.WriteI32(second ? SizeTo2 : SizeTo);
        pad(8);
        return;
    default:
        break;
    }
    // For wildcard rules the compiled program takes the place of the second text operand,
    // mirroring Read.
    if (second && ContainsWildcard()) {
        stream.WriteBytes(WildcardProgram.Bytes().data(), WildcardProgram.Bytes().size());
        return;
    }
    const std::string& text = second ? Condition2 : Condition;
    // Text is stored lower-cased unless the rule is case sensitive. The header filter's second
    // operand names the header and always keeps its case.
    bool keepCase = CaseSensitive() || (second && FilterType == kHeaderFilter);
    WritePlainText(stream, keepCase ? text : AnsiLowerCase(text), kOperandSize);
}

void TGeneralFilterRecord::Write(TFileStream& stream) const
{
    // The field order is the one Read expects; a change to one must be made in both.
    stream.WriteU8(FilterType);
    stream.WriteU8(Attributes);
    stream.WriteU8(ConditionType);
    WriteOperands(stream, false);
    stream.WriteU8(ConditionType2);
    WriteOperands(stream, true);
    stream.WriteU8(Flags);
    stream.WriteI32(ConditionExtInfo);
    stream.WriteU8(ActionType);
    stream.WriteU16(ActionExtInfo);
}

// --- wildcards ---

bool TGeneralFilterRecord::CompileWildcard(const std::string& pattern)
{
    // The pattern is compiled into a local program, so a failed compile leaves Condition and
    // WildcardProgram unchanged. On success, Condition receives the literals that the program
    // refers to.
    TWildcardProgram program;
    std::string literals;
    if (!program.Compile(pattern, literals))
        return false;
    Condition = literals;
    WildcardProgram = program;
    return true;
}

std::string TGeneralFilterRecord::FormatWildcard() const
{
    // The pattern is rebuilt from the program together with the literal text kept in Condition.
    return WildcardProgram.Format(Condition);
}

// --- matching ---

std::uint8_t TGeneralFilterRecord::Match(const TMessageRecord& message, const std::string& accountAddress,
                                         TFilterMessageContext& context, std::string& reason) const
{
    // The result is kNoMatch or the rule's action. reason is filled only on a match, with the full
    // description.
    if (!Matches(message, accountAddress, context))
        return kNoMatch;
    reason = Describe(TDescription::Full);
    return ActionType;
}

bool TGeneralFilterRecord::Matches(const TMessageRecord& message, const std::string& accountAddress,
                                   TFilterMessageContext& context) const
{
    // For types up to attachments, a stored condition code that the type does not offer never
    // matches. The sender type is exempt here because MatchesSender checks each of its two
    // conditions itself.
    if (FilterType <= kAttachmentFilter && FilterType != kSenderFilter
        && !IsConditionOffered(FilterType, ConditionType))
        return false;
    switch (FilterType) {
    case kSenderFilter: return MatchesSender(context);
    case kSubjectFilter: return MatchesText(context.Subject());
    case kMessageTextFilter:
        // A message-text rule matches when any form of any text part matches.
        for (const auto& part : context.TextParts())
            for (const TFilterTextForms& variant : part)
                if (MatchesText(variant))
                    return true;
        return false;
    case kHeaderFilter: return MatchesHeader(context);
    case kPriorityFilter:
        // The stored priority byte is read as signed before it is compared with the rule's bounds.
        return TestNumber<int>(ConditionType, static_cast<std::int8_t>(message.Priority), PriorityFrom, PriorityTo);
    case kDateFilter: return TestNumber(ConditionType, context.MessageDate(), DateFrom, DateTo);
    case kSizeFilter: return TestNumber(ConditionType, message.Size, SizeFrom, SizeTo);
    // kExists matches messages with attachments; every other code matches messages without them.
    case kAttachmentFilter: return (ConditionType == kExists) == !message.Attachments().empty();
    // Friend entries compare Condition exactly with lower-cased From addresses, From domains, or
    // To addresses for mailing lists. An entry therefore matches only when its Condition is lower
    // case.
    case kFriendAddress: return Contains(context.LowerAddresses(kLookInFrom), Condition);
    case kFriendDomain: return Contains(context.FieldAddressLists(kLookInFrom).LowerDomains, Condition);
    case kFriendMailingList: return Contains(context.LowerAddresses(kLookInTo), Condition);
    default: return MatchesSuspiciousTest(message, accountAddress, context);
    }
}

bool TGeneralFilterRecord::MatchesSender(TFilterMessageContext& context) const
{
    auto applies = [](std::uint8_t condition) {
        return condition != kNoCondition && IsConditionOffered(kSenderFilter, condition);
    };
    const TAddressLists& lists = context.AddressLists(ConditionExtInfo);
    const auto& users = CaseSensitive() ? lists.Users : lists.LowerUsers;
    const auto& domains = CaseSensitive() ? lists.Domains : lists.LowerDomains;
    bool secondExists = IsSet(ConditionType2);
    for (std::size_t i = 0; i < users.size(); ++i) {
        if (ConditionType != kNoCondition) {
            // The received user is passed as well, for the upper-case test.
            if (!applies(ConditionType) || !TestText(ConditionType, users[i], lists.Users[i], Condition, nullptr))
                continue;
            if (!secondExists)
                return true;
        }
        if (applies(ConditionType2) && TestText(ConditionType2, domains[i], lists.Domains[i], Condition2, nullptr))
            return true;
    }
    return false;
}

bool TGeneralFilterRecord::MatchesText(const TFilterTextForms& text) const
{
    const TFilterText& candidate = CaseSensitive() ? text.Received : text.Lower;
    // Wildcards apply only to text conditions. Conditions such as is-empty or mostly-digits use
    // the plain tests even on a wildcard rule.
    if (ContainsWildcard() && IsTextCondition(ConditionType))
        return MatchesWildcard(candidate);
    return TestText(ConditionType, candidate, text.Received, Condition);
}

bool TGeneralFilterRecord::MatchesWildcard(const TFilterText& text) const
{
    using TMode = TWildcardProgram::TMode;
    // The negated modes invert the same program match. Condition supplies the literals the program
    // works with.
    switch (ConditionType) {
    case kContains: return WildcardProgram.Matches(text.Text(), Condition, TMode::Contains);
    case kNotContains: return !WildcardProgram.Matches(text.Text(), Condition, TMode::Contains);
    case kContainsWord: return WildcardProgram.MatchesWord(text.Words(), Condition);
    case kEquals: return WildcardProgram.Matches(text.Text(), Condition, TMode::Equals);
    case kNotEquals: return !WildcardProgram.Matches(text.Text(), Condition, TMode::Equals);
    case kStartsWith: return WildcardProgram.Matches(text.Text(), Condition, TMode::StartsWith);
    case kNotStartsWith: return !WildcardProgram.Matches(text.Text(), Condition, TMode::StartsWith);
    case kEndsWith: return WildcardProgram.Matches(text.Text(), Condition, TMode::EndsWith);
    case kNotEndsWith: return !WildcardProgram.Matches(text.Text(), Condition, TMode::EndsWith);
    default: return false;
    }
}

bool TGeneralFilterRecord::MatchesHeader(TFilterMessageContext& context) const
{
    // Condition2 names the header, and the exists tests never read its value.
    switch (ConditionType) {
    case kNotExists: return !context.HasHeaderLine(Condition2);
    case kExists: return context.HasHeaderLine(Condition2);
    default: break;
    }
    const TFilterTextForms& value = context.HeaderRuleValue(Condition2, AddressPartOnly());
    // Is-empty also requires the header line to be present, so a missing header does not count as
    // empty.
    if (ConditionType == kIsEmpty)
        return value.Received.Text().empty() && context.HasHeaderLine(Condition2);
    const TFilterText& candidate = CaseSensitive() ? value.Received : value.Lower;
    return TestText(ConditionType, candidate, value.Received, Condition);
}

bool TGeneralFilterRecord::MatchesSuspiciousTest(const TMessageRecord& message, const std::string& accountAddress,
                                                 TFilterMessageContext& context) const
{
    // The address lists are lower-cased, so accountAddress must be lower case for the recipient
    // test to find it.
    const auto& from = context.LowerAddresses(kLookInFrom);
    const auto& sender = context.LowerAddresses(kLookInSender);
    const auto& replyTo = context.LowerAddresses(kLookInReplyTo);
    const auto& to = context.LowerAddresses(kLookInTo);
    switch (FilterType) {
    case kIllegalSenderTest:
        // The rule matches when any of the three fields is present and its mailbox is not a valid
        // address.
        for (const char* field : {"From", "Sender", "Reply-To"}) {
            std::string value = message.HeaderValue(field);
            if (!value.empty() && !IsValidEmailAddress(MailboxAddress(value)))
                return true;
        }
        return false;
    case kSenderNotReplyTest:
        // Only the first Reply-To address counts. It matches when that address is in neither From
        // nor Sender.
        return !replyTo.empty() && !replyTo.front().empty() && !Contains(from, replyTo.front())
            && !Contains(sender, replyTo.front());
    case kSenderIsRecipientTest:
        // The rule matches when the first From address, or else the first Sender address, is among
        // the To recipients.
        if (!from.empty() && !from.front().empty() && Contains(to, from.front()))
            return true;
        return !sender.empty() && !sender.front().empty() && Contains(to, sender.front());
    case kRecipientNotYoursTest:
        // An empty account address never matches. Otherwise the rule matches when the account is
        // in neither To nor Cc.
        return !accountAddress.empty() && !Contains(to, accountAddress)
            && !Contains(context.LowerAddresses(kLookInCc), accountAddress);
    case kIllegalDateTest: {
        std::string value = message.HeaderValue("Date");
        // A missing Date field does not count as illegal.
        return !value.empty() && !IsLegalDate(value);
    }
    case kIllegalReceivedTest: {
        // Only the topmost Received field is checked. It matches when StripReceivedDates cannot
        // process it.
        std::string value = FirstReceivedField(message);
        std::string stripped;
        return !value.empty() && !StripReceivedDates(value, stripped);
    }
    default: return false; // the country type and unknown codes never match
    }
}

// --- similar rules ---

bool TGeneralFilterRecord::IsSimilarTo(const TGeneralFilterRecord& other) const
{
    // Similarity needs the same type, both condition codes and the flags. Attributes, ActionType,
    // ConditionExtInfo and ActionExtInfo are not compared, so rules that differ only in action are
    // similar.
    if (FilterType != other.FilterType || ConditionType != other.ConditionType
        || ConditionType2 != other.ConditionType2 || Flags != other.Flags)
        return false;
    // Text compares without regard to case unless the rule is case sensitive. Because the flags
    // must be equal, both rules share that setting.
    auto same = [&](const std::string& a, const std::string& b) { return CaseSensitive() ? a == b : AnsiSameText(a, b); };
    switch (FilterType) {
    case kPriorityFilter:
        return PriorityFrom == other.PriorityFrom && PriorityTo == other.PriorityTo
            && PriorityFrom2 == other.PriorityFrom2 && PriorityTo2 == other.PriorityTo2;
    case kDateFilter:
        return DateFrom == other.DateFrom && DateTo == other.DateTo && DateFrom2 == other.DateFrom2
            && DateTo2 == other.DateTo2;
    case kSizeFilter:
        return SizeFrom == other.SizeFrom && SizeTo == other.SizeTo && SizeFrom2 == other.SizeFrom2
            && SizeTo2 == other.SizeTo2;
    case kSubjectFilter:
    case kMessageTextFilter:
        // For wildcard text rules, the program bytes take the place of Condition2 in the
        // comparison.
        if (ContainsWildcard())
            return same(Condition, other.Condition) && WildcardProgram == other.WildcardProgram;
        return same(Condition, other.Condition) && same(Condition2, other.Condition2);
    case kSenderFilter:
    case kHeaderFilter:
    case kFriendAddress:
    case kFriendDomain:
    case kFriendMailingList: return same(Condition, other.Condition) && same(Condition2, other.Condition2);
    default: return true; // country, attachment and the suspicious tests
    }
}

// --- descriptions ---

std::string TGeneralFilterRecord::OperandText(bool second, bool to) const
{
    // second and to choose among the four operands. Text operands are quoted, and a wildcard first
    // operand is shown as its pattern. Message text shows CR and LF as \r and \n, so the
    // description stays on one line.
    switch (FilterType) {
    case kPriorityFilter: return PriorityName(second ? (to ? PriorityTo2 : PriorityFrom2) : (to ? PriorityTo : PriorityFrom));
    case kDateFilter: return DateText(second ? (to ? DateTo2 : DateFrom2) : (to ? DateTo : DateFrom));
    case kSizeFilter: return std::to_string(second ? (to ? SizeTo2 : SizeFrom2) : (to ? SizeTo : SizeFrom));
    default: break;
    }
    std::string text = second ? Condition2 : (ContainsWildcard() ? FormatWildcard() : Condition);
    if (FilterType == kMessageTextFilter)
        text = ReplaceAll(ReplaceAll(text, "\r", "\\r"), "\n", "\\n");
    return "'" + text + "'";
}

std::string TGeneralFilterRecord::DescribeCondition(bool second, bool longForm) const
{
    // Friend entries have only a first description. The short form is the message text at 1260
    // plus the type's offset from the first friend type.
    if (FilterType >= kFriendAddress && FilterType <= kFriendMailingList) {
        if (second)
            return {};
        std::string format = longForm ? LoadNamedText("FriendLongText" + std::to_string(FilterType))
                                      : LoadMessageText(1260 + FilterType - kFriendAddress);
        return FormatText(format, {Condition});
    }
    // Suspicious tests are described by their type name alone.
    if (FilterType >= kIllegalSenderTest && FilterType <= kIllegalReceivedTest)
        return second ? std::string() : FilterTypeName(FilterType);
    std::uint8_t condition = second ? ConditionType2 : ConditionType;
    // An unset condition yields empty text, which Describe drops.
    if (condition == kUnset)
        return {};
    std::string field;
    // Only the long form names the field: the user or domain part for sender rules, the header
    // name from Condition2 for header rules, and the type name otherwise.
    if (longForm) {
        if (FilterType == kSenderFilter)
            field = LoadNamedText(second ? "SenderDomainField" : "SenderUserField");
        else if (FilterType == kHeaderFilter)
            field = LoadNamedText("HeaderField") + " '" + Condition2 + "'";
        else
            field = FilterTypeName(FilterType);
    }
    std::string name = ConditionName(FilterType, condition);
    // Between shows both ends of the range.
    if (condition == kBetween) {
        std::string from = OperandText(second, false), to = OperandText(second, true);
        return longForm ? FormatText(LoadNamedText("BetweenLongText"), {field, from, to})
                        : FormatText(LoadNamedText("BetweenShortText"), {from, to});
    }
    // Conditions that take no operand show only their name.
    if (!ConditionNeedsOperand(condition))
        return longForm ? field + " " + name : name;
    // Only the first operand can be a wildcard pattern.
    bool wildcard = !second && ContainsWildcard();
    std::string value = OperandText(second, false);
    if (longForm)
        return wildcard ? FormatText(LoadNamedText("WildcardLongText"), {field, name, value})
                        : field + " " + name + " " + value;
    return wildcard ? FormatText(LoadNamedText("WildcardShortText"), {name, value}) : name + " " + value;
}

std::string TGeneralFilterRecord::Describe(TDescription which) const
{
    // The short forms describe one side each. The full form joins both sides with a comma and
    // drops an empty side.
    switch (which) {
    case TDescription::FirstShort: return DescribeCondition(false, false);
    case TDescription::SecondShort: return DescribeCondition(true, false);
    case TDescription::Full: break;
    }
    // The first side is described when its condition is set, or for types after attachments, which
    // are described whatever their condition code.
    std::string first = IsSet(ConditionType) || FilterType > kAttachmentFilter ? DescribeCondition(false, true)
                                                                                : std::string();
    std::string second = IsSet(ConditionType2) ? DescribeCondition(true, true) : std::string();
    if (!first.empty() && !second.empty())
        return first + "," + second;
    return first.empty() ? second : first;
}
