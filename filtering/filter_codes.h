#pragma once
#include <bitset>
#include <cstdint>
#include <initializer_list>

// The codes of a rule: filter types, conditions, actions and the bit sets of its fields.

constexpr std::uint8_t kUnset = 255; // FilterType, ConditionType, ConditionType2, ActionType

// FilterType.
constexpr std::uint8_t kSenderFilter = 0;
constexpr std::uint8_t kSubjectFilter = 1;
constexpr std::uint8_t kMessageTextFilter = 2;
constexpr std::uint8_t kCountryFilter = 3; // a name only: countries live in the countries file
constexpr std::uint8_t kHeaderFilter = 4;
constexpr std::uint8_t kPriorityFilter = 5;
constexpr std::uint8_t kDateFilter = 6;
constexpr std::uint8_t kSizeFilter = 7;
constexpr std::uint8_t kAttachmentFilter = 8;
constexpr std::uint8_t kFriendAddress = 9;
constexpr std::uint8_t kFriendDomain = 10;
constexpr std::uint8_t kFriendMailingList = 11;
constexpr std::uint8_t kIllegalSenderTest = 64;
constexpr std::uint8_t kSenderNotReplyTest = 65;
constexpr std::uint8_t kSenderIsRecipientTest = 66;
constexpr std::uint8_t kRecipientNotYoursTest = 67;
constexpr std::uint8_t kIllegalDateTest = 68;
constexpr std::uint8_t kIllegalReceivedTest = 69;

// ConditionType and ConditionType2.
constexpr std::uint8_t kNoCondition = 0;
constexpr std::uint8_t kContains = 1;
constexpr std::uint8_t kContainsWord = 2;
constexpr std::uint8_t kNotContains = 3;
constexpr std::uint8_t kEquals = 4;
constexpr std::uint8_t kNotEquals = 5;
constexpr std::uint8_t kStartsWith = 6;
constexpr std::uint8_t kNotStartsWith = 7;
constexpr std::uint8_t kStartsWithNumber = 8;
constexpr std::uint8_t kEndsWith = 9;
constexpr std::uint8_t kNotEndsWith = 10;
constexpr std::uint8_t kIsEmpty = 11;
constexpr std::uint8_t kIsNotEmpty = 12;
constexpr std::uint8_t kNotExists = 13;
constexpr std::uint8_t kExists = 14;
constexpr std::uint8_t kMostlyDigits = 15;
constexpr std::uint8_t kIsDigits = 16;
constexpr std::uint8_t kIsUpperCase = 17;
constexpr std::uint8_t kGreater = 18;
constexpr std::uint8_t kGreaterOrEqual = 19;
constexpr std::uint8_t kLess = 20;
constexpr std::uint8_t kLessOrEqual = 21;
constexpr std::uint8_t kBetween = 22;
constexpr std::uint8_t kLastCondition = 22;

// ActionType; classification adds kFriendResult and kNoMatch.
constexpr std::uint8_t kAcceptAction = 0;
constexpr std::uint8_t kMarkSuspiciousAction = 1;
constexpr std::uint8_t kMarkSpamAction = 2;
constexpr std::uint8_t kKillAction = 3;
constexpr std::uint8_t kComplainAndKillAction = 4;
constexpr std::uint8_t kErrorAndKillAction = 5;
constexpr std::uint8_t kIgnoreAction = 6;
constexpr std::uint8_t kFriendResult = 254;
constexpr std::uint8_t kNoMatch = 255;

// Attributes bits.
constexpr std::uint8_t kSystemFilterAttribute = 0x01;
constexpr std::uint8_t kNoEditAttribute = 0x02;
constexpr std::uint8_t kNoDeleteAttribute = 0x04;
constexpr std::uint8_t kKillAnywayAttribute = 0x08;
constexpr std::uint8_t kDeleteMarkAttribute = 0x80;

// Flags bits.
constexpr std::uint8_t kCaseSensitiveFlag = 0x01;
constexpr std::uint8_t kAddressPartOnlyFlag = 0x02;
constexpr std::uint8_t kContainsWildcardFlag = 0x04;

// Look-in set of sender rules (ConditionExtInfo): one bit per header field.
constexpr std::int32_t kLookInCc = 1;
constexpr std::int32_t kLookInErrorsTo = 2;
constexpr std::int32_t kLookInFrom = 4;
constexpr std::int32_t kLookInMessageId = 8;
constexpr std::int32_t kLookInReceived = 16;
constexpr std::int32_t kLookInReplyTo = 32;
constexpr std::int32_t kLookInReturnPath = 64;
constexpr std::int32_t kLookInSender = 128;
constexpr std::int32_t kLookInTo = 256;
constexpr std::int32_t kLookInComplainTo = 512;
constexpr int kLookInFieldCount = 10;

// Recipients of complaints and error messages (ActionExtInfo of actions 4 and 5).
constexpr std::uint16_t kToSender = 1;
constexpr std::uint16_t kToReplyAddress = 2;
constexpr std::uint16_t kToAbuse = 4;
constexpr std::uint16_t kToPostmaster = 8;
constexpr std::uint16_t kToWebmaster = 16;
constexpr std::uint16_t kAllRecipients = 31;

// Sets of filter types or of actions, one bit per code.
using TCodeSet = std::bitset<256>;

inline TCodeSet CodeSet(std::initializer_list<int> codes)
{
    TCodeSet set;
    for (int c : codes)
        set.set(static_cast<std::size_t>(c));
    return set;
}

inline TCodeSet CodeRange(int first, int last)
{
    TCodeSet set;
    for (int c = first; c <= last; ++c)
        set.set(static_cast<std::size_t>(c));
    return set;
}

// The kind sets of the filters file.
inline const TCodeSet kUserRuleKinds = CodeRange(0, 2) | CodeRange(4, 8);         // the managers' lists
inline const TCodeSet kSuspiciousKinds = CodeRange(64, 69);
inline const TCodeSet kFriendKinds = CodeRange(9, 11);
inline const TCodeSet kRuleKinds = kUserRuleKinds | kSuspiciousKinds;
inline const TCodeSet kAllKinds = kRuleKinds | kFriendKinds;
