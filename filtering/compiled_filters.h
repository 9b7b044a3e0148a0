#pragma once
#include "filtering/filter_evaluation.h"
#include "filtering/filter_record.h"
#include "filtering/literal_search.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class TFilterMessageContext;
class TFiltersFile;

// The records of the filters file held in memory for many classifications. A message
// is searched once for the literals of all subject and message-text rules, and its
// sender addresses are looked up among the friend entries; then the rules that can
// match, and those without anything to look up (negations, empty and digit tests,
// dates, sizes, sender and header rules, suspicious tests), are tested in file order
// by the rules' own matcher. Outcomes are those of the filters file's evaluation.
// Immutable once made: safe on several threads at once.
class TCompiledFilters {
public:
    explicit TCompiledFilters(TFiltersFile& file);

    // The set for the filters file as it is now: the one made before unless the file
    // was written since (by this process, or changed on disk).
    static std::shared_ptr<const TCompiledFilters> Of(TFiltersFile& file);

    // As TFiltersFile::EvaluateMessage.
    TFilterOutcome EvaluateMessage(const TMessageRecord& message, const std::string& accountAddress,
                                   const TFilterTypeSwitches& typeActive, std::int32_t defaultLookIn,
                                   const TFiltersDllProxy& module) const;

    std::size_t RuleCount() const { return Rules.size(); }

private:
    // Where a rule's literal is looked for.
    enum TWhere : std::uint8_t { kInSubject = 1, kInText = 2 };
    static constexpr std::uint32_t kNoLiteral = UINT32_MAX;

    struct TRule {
        TFilterRecord Record;
        std::uint32_t Literal = kNoLiteral;
        TWhere Where = kInSubject;
        // Tested for every message: no literal or friend entry decides whether it can match.
        bool Always = true;
    };

    // Marks the rules whose literal or friend entry the message has.
    void MarkCandidates(TFilterMessageContext& context, std::vector<std::uint8_t>& candidate) const;
    void MarkFriends(const std::vector<std::string>& values, std::uint8_t type,
                     std::vector<std::uint8_t>& candidate) const;

    std::vector<TRule> Rules;
    std::unique_ptr<TLiteralSearch> Search;
    // Per literal the rules that need it.
    std::vector<std::vector<std::uint32_t>> LiteralRules;
    // Friend entries by type and operand.
    std::unordered_map<std::string, std::vector<std::uint32_t>> Friends;
};
