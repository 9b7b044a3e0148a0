#pragma once
#include "app/date_time.h"
#include "app/file_stream.h"
#include "filtering/filter_codes.h"
#include "filtering/wildcard_program.h"

#include <cstdint>
#include <string>

class TFilterMessageContext;
class TFilterText;
struct TFilterTextForms;
class TMessageRecord;

// One rule, friend entry or suspicious test. Stored form (140 bytes):
//     0   1  FilterType
//     1   1  Attributes
//     2   1  ConditionType
//     3  64  first operand block
//    67   1  ConditionType2
//    68  64  second operand block
//   132   1  Flags
//   133   4  ConditionExtInfo
//   137   1  ActionType
//   138   2  ActionExtInfo
// An operand block holds, by FilterType: priority (5) two bytes from, to; date (6) two
// doubles; size (7) two 32-bit integers; any other type text, zero-padded (at most 63
// bytes), lower-cased unless CaseSensitive. The second block of a header rule holds the
// field name as typed, and with ContainsWildcard the second block is the WildcardProgram.
class TGeneralFilterRecord {
public:
    static constexpr int kStoredSize = 140;
    static constexpr int kAttributesOffset = 1;
    static constexpr int kActionTypeOffset = 137;
    static constexpr int kOperandSize = 64;
    static constexpr int kMaxOperandLength = kOperandSize - 1;

    enum class TDescription {
        Full,        // the reason of a classification: long texts of both conditions
        FirstShort,  // list columns
        SecondShort
    };

    void Reset() { *this = TGeneralFilterRecord(); }
    void Read(TFileStream& stream);
    void Write(TFileStream& stream) const;

    // The action code when the rule matches the prepared message (reason: the full
    // description), else kNoMatch. accountAddress is the account's address, lower-cased.
    std::uint8_t Match(const TMessageRecord& message, const std::string& accountAddress,
                       TFilterMessageContext& context, std::string& reason) const;
    bool IsSimilarTo(const TGeneralFilterRecord& other) const;
    std::string Describe(TDescription which) const;

    // Sets Condition and WildcardProgram; false when the pattern is too long.
    bool CompileWildcard(const std::string& pattern);
    std::string FormatWildcard() const;

    bool IsSystemFilter() const { return Attributes & kSystemFilterAttribute; }
    bool KillAnyway() const { return Attributes & kKillAnywayAttribute; }
    bool CaseSensitive() const { return Flags & kCaseSensitiveFlag; }
    bool AddressPartOnly() const { return Flags & kAddressPartOnlyFlag; }
    bool ContainsWildcard() const { return Flags & kContainsWildcardFlag; }

    std::uint8_t FilterType = kUnset;
    std::uint8_t Attributes = 0;
    std::uint8_t ConditionType = kUnset;
    std::string Condition;
    std::uint8_t PriorityFrom = 2;
    std::uint8_t PriorityTo = 2;
    TDateTime DateFrom = 0;
    TDateTime DateTo = 0;
    std::int32_t SizeFrom = 0;
    std::int32_t SizeTo = 0;
    std::uint8_t ConditionType2 = kUnset;
    TWildcardProgram WildcardProgram;
    std::string Condition2;
    // The operands of the second condition: stored and compared, never evaluated.
    std::uint8_t PriorityFrom2 = 2;
    std::uint8_t PriorityTo2 = 2;
    TDateTime DateFrom2 = 0;
    TDateTime DateTo2 = 0;
    std::int32_t SizeFrom2 = 0;
    std::int32_t SizeTo2 = 0;
    std::uint8_t Flags = 0;
    std::int32_t ConditionExtInfo = 0;
    std::uint8_t ActionType = kUnset;
    std::uint16_t ActionExtInfo = 0;

private:
    bool Matches(const TMessageRecord& message, const std::string& accountAddress,
                 TFilterMessageContext& context) const;
    bool MatchesSender(TFilterMessageContext& context) const;
    bool MatchesText(const TFilterTextForms& text) const;
    bool MatchesHeader(TFilterMessageContext& context) const;
    bool MatchesWildcard(const TFilterText& text) const;
    bool MatchesSuspiciousTest(const TMessageRecord& message, const std::string& accountAddress,
                               TFilterMessageContext& context) const;

    void WriteOperands(TFileStream& stream, bool second) const;
    std::string DescribeCondition(bool second, bool longForm) const;
    std::string OperandText(bool second, bool to) const;
};
