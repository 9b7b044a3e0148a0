#pragma once
#include "filtering/learned_filter.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

class TCompiledFilters;
class TFiltersDllProxy;
class TFiltersFile;
class TGeneralFilterRecord;
class TMessageRecord;

// What the classification of one message decided.
struct TFilterOutcome {
    // An action code 0–6, kFriendResult (254) or kNoMatch (255).
    std::uint8_t Result = 255;
    // Where the deciding rule starts in the filters file, for its hit count; 0 when the
    // rule module or the country test decided, meaningless for kNoMatch.
    std::int64_t RecordPosition = 0;
    // The deciding rule's description, the module's or the country test's text; empty
    // for kNoMatch.
    std::string Reason;
    // The recipients of a complaint or error message (action 4 or 5).
    std::uint16_t ActionExtInfo = 0;

    // Taken from the rule at the position that matched with the action (a friend entry
    // gives kFriendResult); the reason is the matcher's.
    void Decide(const TGeneralFilterRecord& rule, std::uint8_t action, std::int64_t position);
};

// The FilterTypeActive switches of the rule types 0–8.
using TFilterTypeSwitches = std::array<bool, 9>;

// The settings a classification uses, taken once per check batch or re-filter run so
// that every message of it is judged alike.
struct TFilterSettings {
    TFilterTypeSwitches TypeActive{true, true, true, true, true, true, true, true, true};
    std::int32_t DefaultLookIn = 164;
    // Read only when the country switch (type 3) is on: "xx,yy,".
    std::string BlockedCountries;
    int CountryAction = 1;
    bool NeverKill = false;
    // Also set by never-kill, and when no standard template could be loaded.
    bool NeverSend = false;
    // The learned filter, asked about a message nothing else decided; none when it is
    // switched off.
    TLearnedSettings Learned;
    std::shared_ptr<const TLearnedModel> LearnedModel;
};

// Reads the snapshot from the settings file, the countries file (left unwritten when
// missing) and the standard templates. Main thread.
TFilterSettings ReadFilterSettings();

// Classifies one message: the filters file's evaluation (with the rule module), the
// country test, the learned filter once it has learned enough, then never-send and
// never-kill. Sets the message's rule description to
// the reason; nothing else is written, hit counts are the caller's. accountAddress is
// the address of the account the message came to, empty when there is none.
// Safe on several threads at once when each passes its own filters file.
TFilterOutcome ClassifyMessage(TFiltersFile& filters, const TFiltersDllProxy& module, TMessageRecord& message,
                               const std::string& accountAddress, const TFilterSettings& settings);
// The same with the rules read before: what a run or check batch uses for its messages.
TFilterOutcome ClassifyMessage(const TCompiledFilters& filters, const TFiltersDllProxy& module,
                               TMessageRecord& message, const std::string& accountAddress,
                               const TFilterSettings& settings);
