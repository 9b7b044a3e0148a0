/*
 * Keeps an in-memory set of the filters file's evaluation records, prefiltered so each message
 * tests only the rules that can match it. The constructor gives each rule a friend key (kind byte
 * plus operand), or a required literal shared by rules with equal text and case handling, or else
 * leaves it marked Always. Per message, one literal search over subject and text parts plus friend
 * lookups marks the candidates; these are matched in file order until the first match, then the
 * module may overrule the outcome. Of caches one set and rebuilds it when the file's path or state
 * changes.
 */
#include "filtering/compiled_filters.h"

#include "filtering/filter_lists.h"
#include "filtering/filter_message_context.h"
#include "filtering/filters_dll_proxy.h"
#include "filtering/filters_file.h"

#include <filesystem>
#include <map>
#include <mutex>
#include <system_error>

namespace {

// The longest run without blanks: a contains-word match turns punctuation and white
// space of the text into blanks, so only the pattern's other bytes are in the text.
std::string_view LongestWordRun(std::string_view text)
{
    // Example: "free money now" gives "money". Ties keep the earlier run, so "ab cd" gives "ab".
    // Empty runs from leading or doubled blanks never win.
    std::string_view longest;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find(' ', start);
        if (end == std::string_view::npos)
            end = text.size();
        if (end - start > longest.size())
            longest = text.substr(start, end - start);
        start = end + 1;
    }
    return longest;
}

// Bytes that a text of a subject or message-text rule contains whenever the rule
// matches it (in the rule's case); empty when the rule needs none.
std::string_view RequiredLiteral(const TGeneralFilterRecord& rule)
{
    if ((rule.FilterType != kSubjectFilter && rule.FilterType != kMessageTextFilter)
        || !IsConditionOffered(rule.FilterType, rule.ConditionType))
        return {};
    const bool word = rule.ConditionType == kContainsWord;
    switch (rule.ConditionType) {
    case kContains:
    case kContainsWord:
    case kEquals:
    case kStartsWith:
    case kEndsWith: break;
    // Rules that return empty here keep Always set in the constructor, so they are matched against
    // every message.
    default: return {}; // the negations and the tests without an operand
    }
    // With wildcards, the longest of the pieces LiteralPieces returns is used; for contains-word
    // rules, each piece is first cut to its longest word run.
    if (!rule.ContainsWildcard())
        return word ? LongestWordRun(rule.Condition) : std::string_view(rule.Condition);
    std::string_view longest;
    for (std::string_view piece : rule.WildcardProgram.LiteralPieces(rule.Condition)) {
        std::string_view run = word ? LongestWordRun(piece) : piece;
        if (run.size() > longest.size())
            longest = run;
    }
    return longest;
}

std::string FriendKey(std::uint8_t type, const std::string& operand)
{
    // The type byte is prefixed to the operand, so the same operand under different friend kinds
    // gives different keys.
    return static_cast<char>(type) + operand;
}

// What tells that the filters file may have changed since a set was made of it.
struct TFileState {
    std::uint64_t Generation = 0;
    std::uintmax_t Size = 0;
    std::filesystem::file_time_type Written;

    bool operator==(const TFileState&) const = default;
};

// Errors from file_size and last_write_time are ignored, leaving the standard library's error
// results in the state. The generation counter still tells apart writes made by this process.
TFileState StateOf(const std::string& path)
{
    TFileState state;
    state.Generation = TFiltersFile::WriteGeneration();
    std::error_code error;
    state.Size = std::filesystem::file_size(path, error);
    state.Written = std::filesystem::last_write_time(path, error);
    return state;
}

} // namespace

TCompiledFilters::TCompiledFilters(TFiltersFile& file)
{
    // literals holds each distinct (text, ignores-case) pair once. literalIds maps that pair to
    // its index, which is shared by literals and LiteralRules.
    std::vector<TLiteralSearch::TLiteral> literals;
    std::map<std::pair<std::string, bool>, std::uint32_t> literalIds;
    for (TFilterRecord& record : file.EvaluationRecords()) {
        TRule rule;
        rule.Record = std::move(record);
        const TGeneralFilterRecord& f = rule.Record.Filter;
        // A rule's index is its position in Rules, which keeps the file's order.
        const auto index = static_cast<std::uint32_t>(Rules.size());
        if (kFriendKinds.test(f.FilterType)) {
            Friends[FriendKey(f.FilterType, f.Condition)].push_back(index);
            rule.Always = false;
        } else if (std::string_view literal = RequiredLiteral(f); !literal.empty()) {
            // The flag is true when the rule ignores case, so the same text used with and without
            // case sensitivity becomes two separate literals.
            auto key = std::make_pair(std::string(literal), !f.CaseSensitive());
            auto [at, added] = literalIds.emplace(key, static_cast<std::uint32_t>(literals.size()));
            if (added) {
                literals.push_back({key.first, key.second});
                LiteralRules.emplace_back();
            }
            LiteralRules[at->second].push_back(index);
            rule.Literal = at->second;
            // Where records which part must hold the literal, so a literal found only in the text
            // does not make a subject rule a candidate.
            rule.Where = f.FilterType == kSubjectFilter ? kInSubject : kInText;
            rule.Always = false;
        }
        Rules.push_back(std::move(rule));
    }
    // One search object over all literals, so each message text is scanned once however many
    // literal rules there are.
    Search = std::make_unique<TLiteralSearch>(literals);
}

std::shared_ptr<const TCompiledFilters> TCompiledFilters::Of(TFiltersFile& file)
{
    // The lock serialises the check and the rebuild. A set already handed out stays alive through
    // its shared_ptr after a rebuild replaces kept.
    static std::mutex lock;
    static std::shared_ptr<const TCompiledFilters> kept;
    static std::string keptPath;
    static TFileState keptState;

    const TFileState state = StateOf(file.FileName);
    std::lock_guard<std::mutex> guard(lock);
    // A rebuild happens when nothing is cached yet, when another file path is asked for, or when
    // the generation, size or write time differ.
    if (!kept || keptPath != file.FileName || !(keptState == state)) {
        kept = std::make_shared<const TCompiledFilters>(file);
        keptPath = file.FileName;
        keptState = state;
    }
    return kept;
}

void TCompiledFilters::MarkFriends(const std::vector<std::string>& values, std::uint8_t type,
                                   std::vector<std::uint8_t>& candidate) const
{
    for (const std::string& value : values) {
        auto found = Friends.find(FriendKey(type, value));
        if (found != Friends.end())
            for (std::uint32_t index : found->second)
                candidate[index] = 1;
    }
}

void TCompiledFilters::MarkCandidates(TFilterMessageContext& context, std::vector<std::uint8_t>& candidate) const
{
    if (!LiteralRules.empty()) {
        // found holds, per literal, a bit mask of where it was seen: 1 subject, 2 text, 3 both. A
        // rule becomes a candidate only when its Where bit is in that mask.
        std::vector<std::uint8_t> found(LiteralRules.size(), 0);
        auto search = [&](const TFilterTextForms& text, std::uint8_t where) {
            Search->Search(text.Received.Text(), [&](std::uint32_t literal) { found[literal] |= where; });
        };
        search(context.Subject(), kInSubject);
        for (const auto& part : context.TextParts())
            for (const TFilterTextForms& variant : part)
                search(variant, kInText);
        for (std::size_t literal = 0; literal < found.size(); ++literal)
            if (found[literal])
                for (std::uint32_t index : LiteralRules[literal])
                    if (Rules[index].Where & found[literal])
                        candidate[index] = 1;
    }
    if (!Friends.empty()) {
        // Friend addresses are checked against the lower-cased From addresses, friend domains
        // against the From domains, and mailing-list entries against the To addresses.
        MarkFriends(context.LowerAddresses(kLookInFrom), kFriendAddress, candidate);
        MarkFriends(context.FieldAddressLists(kLookInFrom).LowerDomains, kFriendDomain, candidate);
        MarkFriends(context.LowerAddresses(kLookInTo), kFriendMailingList, candidate);
    }
}

TFilterOutcome TCompiledFilters::EvaluateMessage(const TMessageRecord& message, const std::string& accountAddress,
                                                 const TFilterTypeSwitches& typeActive, std::int32_t defaultLookIn,
                                                 const TFiltersDllProxy& module) const
{
    TFilterMessageContext context(message, defaultLookIn);
    TFilterOutcome outcome;
    std::vector<std::uint8_t> candidate(Rules.size());
    // Rules marked Always start as candidates; MarkCandidates adds the others that the message can
    // match.
    for (std::size_t i = 0; i < Rules.size(); ++i)
        candidate[i] = Rules[i].Always;
    MarkCandidates(context, candidate);
    for (std::size_t i = 0; i < Rules.size(); ++i) {
        if (!candidate[i])
            continue;
        const TFilterRecord& r = Rules[i].Record;
        // Filter types beyond the end of the switch list count as active.
        if (r.Filter.FilterType < typeActive.size() && !typeActive[r.Filter.FilterType])
            continue;
        std::uint8_t action = r.Filter.Match(message, accountAddress, context, outcome.Reason);
        // The first matching rule in file order decides, and later rules are not tested.
        if (action != kNoMatch) {
            outcome.Decide(r.Filter, action, r.Position);
            break;
        }
    }
    // The module is consulted even when no rule matched.
    module.Overrule(outcome, context);
    return outcome;
}
