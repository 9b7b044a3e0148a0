/*
 * Classifies one message in a fixed order: the filters file's rule evaluation, then the country
 * test, then the learned filter, and finally the never-send and never-kill downgrades.
 * ReadFilterSettings builds a TFilterSettings snapshot once, and every ClassifyMessage call of a
 * batch reads it without changing it. Both ClassifyMessage overloads differ only in where the
 * rules come from and share Conclude for everything after the rules. The message record is changed
 * only through its rule description.
 */
#include "filtering/filter_evaluation.h"

#include "app/global_names.h"
#include "app/settings.h"
#include "app/utilities.h"
#include "filtering/compiled_filters.h"
#include "filtering/complaints_file.h"
#include "filtering/countries_file.h"
#include "filtering/filter_codes.h"
#include "filtering/filters_file.h"
#include "filtering/header_analysis.h"
#include "filtering/learned_features.h"
#include "platform/mbcs.h"
#include "storage/message_record.h"

namespace {

// The message record keeps at most this much of the reason.
constexpr std::size_t kMaxStoredReason = 127;

bool IsKill(std::uint8_t result)
{
    // These are the three actions that delete the message: plain kill, complain-and-kill and
    // error-and-kill.
    return result == kKillAction || result == kComplainAndKillAction || result == kErrorAndKillAction;
}

} // namespace

TFilterSettings ReadFilterSettings()
{
    TSettings settings;
    TFilterSettings snapshot;
    // The nine switches cover the rule types 0–8 by index, so kCountryFilter (3) indexes the
    // country switch.
    for (std::size_t type = 0; type < snapshot.TypeActive.size(); ++type)
        snapshot.TypeActive[type] = settings.FilterTypeActive(static_cast<int>(type));
    snapshot.DefaultLookIn = settings.DefaultLookInConditionExtInfo();
    // The countries file creates itself when missing; a classification writes nothing.
    if (snapshot.TypeActive[kCountryFilter] && FileExists(CountriesFilePath())) {
        TCountriesFile countries;
        snapshot.BlockedCountries = countries.BlockedCodes();
        snapshot.CountryAction = countries.CountryAction();
    }
    snapshot.NeverKill = settings.NeverAutoKillMessage();
    // If all three standard templates have an empty description, nothing could be sent, so sending
    // is switched off.
    const bool noTemplate = TComplaintsFile::DescriptionOf(settings.DefaultSendErrorMessageFilePathName()).empty()
                         && TComplaintsFile::DescriptionOf(settings.DefaultComplainToUserMessageFilePathName()).empty()
                         && TComplaintsFile::DescriptionOf(settings.DefaultComplainToAdminMessageFilePathName()).empty();
    snapshot.NeverSend = snapshot.NeverKill || settings.NeverAutoSendErrorMessageAndComplain() || noTemplate;
    snapshot.Learned = ReadLearnedSettings();
    // LearnedModel stays null while the learned filter is off, and Conclude then skips that step.
    if (snapshot.Learned.Active)
        snapshot.LearnedModel = CurrentLearnedModel();
    return snapshot;
}

namespace {

// The country test and the never-automatically settings after the rules' outcome.
TFilterOutcome Conclude(TFilterOutcome outcome, TMessageRecord& message, const TFilterSettings& settings)
{
    // An empty block list blocks nothing: the Received fields need no reading then.
    if (outcome.Result == kNoMatch && settings.TypeActive[kCountryFilter] && !settings.BlockedCountries.empty()) {
        TReceivedInfo received = AnalyseReceived(kReceivedField, message.HeaderValue("Received"));
        std::string reason;
        if (IsCountryBlocked(settings.BlockedCountries, received.CountryCodes, reason)) {
            // CountryAction comes from TCountriesFile::CountryAction, which only returns 1–3.
            // Position 0 means no rule's hit count is charged.
            outcome.Result = static_cast<std::uint8_t>(settings.CountryAction);
            outcome.Reason = reason;
            outcome.RecordPosition = 0;
        }
    }
    // The learned filter speaks only where nothing else did, and only once it knows enough.
    if (outcome.Result == kNoMatch && settings.LearnedModel && settings.LearnedModel->Ready()) {
        const double probability = settings.LearnedModel->Probability(LearnedFeatures(message));
        const std::uint8_t action = LearnedAction(probability, settings.Learned);
        if (action != kNoMatch) {
            outcome.Result = action;
            outcome.Reason = LearnedReason(probability);
            outcome.RecordPosition = 0;
        }
    }
    // The reason is stored before the downgrades below, so a softened action still records the
    // text of what decided it.
    message.SetRuleDescription(outcome.Reason.substr(0, FittingLength(outcome.Reason, kMaxStoredReason)));
    // The send check runs first so that both downgrades can chain. With never-kill on, NeverSend
    // is on as well, so complain-and-kill (4) becomes kill (3) and then mark-spam (2).
    if ((outcome.Result == kComplainAndKillAction || outcome.Result == kErrorAndKillAction) && settings.NeverSend)
        outcome.Result = kKillAction;
    if (IsKill(outcome.Result) && settings.NeverKill)
        outcome.Result = kMarkSpamAction;
    return outcome;
}

} // namespace

void TFilterOutcome::Decide(const TGeneralFilterRecord& rule, std::uint8_t action, std::int64_t position)
{
    // A friend entry's own action is ignored and always yields kFriendResult. ActionExtInfo is
    // copied for every rule but only matters for actions 4 and 5.
    Result = kFriendKinds.test(rule.FilterType) ? kFriendResult : action;
    RecordPosition = position;
    ActionExtInfo = rule.ActionExtInfo;
}

TFilterOutcome ClassifyMessage(TFiltersFile& filters, const TFiltersDllProxy& module, TMessageRecord& message,
                               const std::string& accountAddress, const TFilterSettings& settings)
{
    // The account address is lowercased once here before any rule compares against it.
    return Conclude(filters.EvaluateMessage(message, AnsiLowerCase(accountAddress), settings.TypeActive,
                                            settings.DefaultLookIn, module),
                    message, settings);
}

TFilterOutcome ClassifyMessage(const TCompiledFilters& filters, const TFiltersDllProxy& module,
                               TMessageRecord& message, const std::string& accountAddress,
                               const TFilterSettings& settings)
{
    return Conclude(filters.EvaluateMessage(message, AnsiLowerCase(accountAddress), settings.TypeActive,
                                            settings.DefaultLookIn, module),
                    message, settings);
}
