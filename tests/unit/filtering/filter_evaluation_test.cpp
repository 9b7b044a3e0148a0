// Classification of real messages with a real filters file: rule order, the rule
// module's say, the country test and the never-automatically settings.
#include "filtering/filter_evaluation.h"

#include "app/global_names.h"
#include "app/settings.h"
#include "app/utilities.h"
#include "checking/message_reader.h"
#include "filtering/complaints_file.h"
#include "filtering/filters_dll_proxy.h"
#include "filtering/filters_file.h"
#include "platform/codec.h"
#include "storage/html_format_mail.h"
#include "storage/message_record.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

namespace {

// From: epost@360cn.com; a subject about lighting.
const char kLightingMessage[] = "0003.eml";
// Received through hosts under .tw.
const char kTaiwanMessage[] = "0001.eml";

// The HTML formatter is static, so every call shares one instance, and the whole raw file is
// handed to the reader along with its size.
TMessageRecord CorpusMessage(const std::string& name)
{
    static const THtmlFormatMail htmlFormat;
    TMessageReader reader("", htmlFormat);
    std::string raw = ReadFileBytes(std::string(QUORVIX_TEST_DATA) + "/corpus/" + name);
    TMessageRecord message;
    reader.Read(raw, name, static_cast<std::int32_t>(raw.size()), message);
    return message;
}

// A complain-and-kill rule gets both the abuse and the postmaster recipients, so tests can see
// ActionExtInfo carried into the outcome.
TFilterRecord Rule(std::uint8_t type, std::uint8_t condition, const std::string& operand, std::uint8_t action,
                   std::uint8_t attributes = 0)
{
    TFilterRecord r;
    r.Filter.FilterType = type;
    r.Filter.ConditionType = condition;
    r.Filter.Condition = operand;
    r.Filter.ActionType = action;
    r.Filter.Attributes = attributes;
    r.Filter.ActionExtInfo = action == kComplainAndKillAction ? kToAbuse | kToPostmaster : 0;
    return r;
}

TFilterRecord FriendOfLighting()
{
    return Rule(kFriendAddress, kEquals, "epost@360cn.com", kAcceptAction);
}

TFilterRecord LightingSubject(std::uint8_t action, std::uint8_t attributes = 0)
{
    return Rule(kSubjectFilter, kContains, "sunfrom", action, attributes);
}

// Appends the rules and puts the file in evaluation order, as every rewrite does.
void WriteRules(std::vector<TFilterRecord> rules)
{
    TFiltersFile file;
    for (TFilterRecord& r : rules)
        file.Append(r);
    file.OrderedRewrite(false);
}

struct TClassified {
    TFilterOutcome Outcome;
    std::string StoredReason;
};

// Uses a fresh TFiltersFile over whatever WriteRules left in the current home, a fixed recipient
// address and, unless given, default settings. The reason stored on the message record is returned
// as well, for comparison with the outcome.
TClassified Classify(const std::string& name, const TFiltersDllProxy& module,
                     const TFilterSettings& settings = TFilterSettings())
{
    TFiltersFile file;
    TMessageRecord message = CorpusMessage(name);
    TFilterOutcome outcome = ClassifyMessage(file, module, message, "You@Example.com", settings);
    return {outcome, message.RuleDescription()};
}

class FilterEvaluationTest : public ::testing::Test {
protected:
    TTempHome Home;
    // The module path lies in a folder that does not exist, so no rule module loads and only the
    // rules and settings decide.
    TFiltersDllProxy NoModule{Home("Nowhere/Filters.so")};
};

} // namespace

TEST(FilterEvaluation, TheFirstMatchInEvaluationOrderDecides)
{
    // Each case has its own home and module proxy, so one case's rules never reach the next.
    struct TCase {
        const char* Name;
        std::vector<TFilterRecord> Rules;
        std::uint8_t Expected;
    };
    const TCase cases[] = {
        {"friend beats a kill rule", {LightingSubject(kKillAction), FriendOfLighting()}, kFriendResult},
        {"kill-anyway beats a friend", {FriendOfLighting(), LightingSubject(kKillAction, kKillAnywayAttribute)},
         kKillAction},
        {"kill beats spam", {LightingSubject(kMarkSpamAction), LightingSubject(kKillAction)}, kKillAction},
        {"spam beats suspicious", {LightingSubject(kMarkSuspiciousAction), LightingSubject(kMarkSpamAction)},
         kMarkSpamAction},
        {"a rule that does not match", {Rule(kSubjectFilter, kContains, "viagra", kKillAction)}, kNoMatch},
    };
    for (const TCase& c : cases) {
        TTempHome home;
        TFiltersDllProxy noModule(home("Nowhere/Filters.so"));
        WriteRules(c.Rules);
        TClassified got = Classify(kLightingMessage, noModule);
        EXPECT_EQ(got.Outcome.Result, c.Expected) << c.Name;
        // The record stores the same reason the outcome gives. A match reports a record position
        // of at least 1, while no match gives an empty reason.
        EXPECT_EQ(got.StoredReason, got.Outcome.Reason) << c.Name;
        if (c.Expected == kNoMatch) {
            EXPECT_EQ(got.Outcome.Reason, "") << c.Name;
        } else {
            EXPECT_GE(got.Outcome.RecordPosition, 1) << c.Name;
            EXPECT_NE(got.Outcome.Reason, "") << c.Name;
        }
    }
}

TEST_F(FilterEvaluationTest, ASwitchedOffTypeNeverMatchesButFriendsCannotBeSwitchedOff)
{
    WriteRules({LightingSubject(kKillAction)});
    TFilterSettings settings;
    // TypeActive is indexed by filter type, so switching off the subject type silences the kill
    // rule.
    settings.TypeActive[kSubjectFilter] = false;
    EXPECT_EQ(Classify(kLightingMessage, NoModule, settings).Outcome.Result, kNoMatch);

    WriteRules({FriendOfLighting()});
    // Even with every type off, the friend rule still decides.
    settings.TypeActive.fill(false);
    EXPECT_EQ(Classify(kLightingMessage, NoModule, settings).Outcome.Result, kFriendResult);
}

TEST_F(FilterEvaluationTest, NeverSendAndNeverKillWeakenTheOutcome)
{
    struct TCase {
        std::uint8_t Action;
        bool NeverSend;
        bool NeverKill;
        std::uint8_t Expected;
    };
    // NeverSend turns complain-and-kill and error-and-kill into a plain kill, NeverKill further
    // turns a kill into spam, and suspicious is untouched. ActionExtInfo keeps the rule's value
    // even when the action is weakened.
    const TCase cases[] = {
        {kComplainAndKillAction, false, false, kComplainAndKillAction},
        {kComplainAndKillAction, true, false, kKillAction},
        {kErrorAndKillAction, true, false, kKillAction},
        {kComplainAndKillAction, true, true, kMarkSpamAction},
        {kKillAction, true, true, kMarkSpamAction},
        {kMarkSuspiciousAction, true, true, kMarkSuspiciousAction},
    };
    for (const TCase& c : cases) {
        TTempHome home;
        TFiltersDllProxy noModule(home("Nowhere/Filters.so"));
        WriteRules({LightingSubject(c.Action)});
        TFilterSettings settings;
        settings.NeverSend = c.NeverSend;
        settings.NeverKill = c.NeverKill;
        TFilterOutcome outcome = Classify(kLightingMessage, noModule, settings).Outcome;
        EXPECT_EQ(outcome.Result, c.Expected) << int(c.Action) << c.NeverSend << c.NeverKill;
        EXPECT_EQ(outcome.ActionExtInfo, c.Action == kComplainAndKillAction ? kToAbuse | kToPostmaster : 0);
    }
}

TEST_F(FilterEvaluationTest, ABlockedCountryDecidesOnlyWhenNoRuleMatched)
{
    TFilterSettings settings;
    // The message passes through hosts under .tw and no rule matches, so the country action
    // decides. The record position is 0 because no record was involved.
    settings.BlockedCountries = "de,tw,";
    settings.CountryAction = kMarkSpamAction;
    TClassified got = Classify(kTaiwanMessage, NoModule, settings);
    EXPECT_EQ(got.Outcome.Result, kMarkSpamAction);
    EXPECT_EQ(CodePageToUtf8(got.Outcome.Reason), "包含国家代码 tw");
    EXPECT_EQ(got.StoredReason, got.Outcome.Reason);
    EXPECT_EQ(got.Outcome.RecordPosition, 0);

    // The country test is a filter type of its own and can be switched off.
    settings.TypeActive[kCountryFilter] = false;
    EXPECT_EQ(Classify(kTaiwanMessage, NoModule, settings).Outcome.Result, kNoMatch);

    settings.TypeActive[kCountryFilter] = true;
    // Every message is larger than 0 bytes.
    WriteRules({Rule(kSizeFilter, kGreater, "", kAcceptAction)});
    // A matching rule takes precedence over the country test.
    EXPECT_EQ(Classify(kTaiwanMessage, NoModule, settings).Outcome.Result, kAcceptAction);
}

// The echo module decides 0 for every message and reports the result it was handed.
TEST_F(FilterEvaluationTest, TheRuleModuleOverrulesEverythingButAKill)
{
    TFiltersDllProxy echo(QUORVIX_ECHO_FILTERS_MODULE);
    ASSERT_TRUE(echo.IsLoaded());

    // With no rules, the module turns the no-match into accept. Its reason starts with "c=-1;",
    // the result it was handed, the record keeps that reason, and the outcome's ActionExtInfo is
    // 24.
    TClassified unmatched = Classify(kLightingMessage, echo);
    EXPECT_EQ(unmatched.Outcome.Result, kAcceptAction);
    EXPECT_EQ(unmatched.Outcome.Reason.rfind("c=-1;", 0), 0u) << unmatched.Outcome.Reason;
    EXPECT_EQ(unmatched.StoredReason, unmatched.Outcome.Reason);
    EXPECT_EQ(unmatched.Outcome.ActionExtInfo, 24);

    WriteRules({FriendOfLighting()});
    // A friend match is overruled too: the module was handed -2, and the position is 0 because the
    // module made the decision.
    TFilterOutcome fromFriend = Classify(kLightingMessage, echo).Outcome;
    EXPECT_EQ(fromFriend.Result, kAcceptAction);
    EXPECT_EQ(fromFriend.Reason.rfind("c=-2;", 0), 0u) << fromFriend.Reason;
    EXPECT_EQ(fromFriend.RecordPosition, 0);

    WriteRules({LightingSubject(kKillAction, kKillAnywayAttribute)});
    // A kill-anyway rule is final, so no module reason appears and the rule's position stays.
    TFilterOutcome killed = Classify(kLightingMessage, echo).Outcome;
    EXPECT_EQ(killed.Result, kKillAction);
    EXPECT_GE(killed.RecordPosition, 1);
    EXPECT_EQ(killed.Reason.find("c="), std::string::npos);
}

TEST_F(FilterEvaluationTest, TheSnapshotReadsTheSettingsTheCountriesAndTheTemplates)
{
    // No template could be loaded: nothing may be sent.
    TFilterSettings fresh = ReadFilterSettings();
    // In a fresh home no template exists, so NeverSend is on, and reading the settings does not
    // create the countries file.
    EXPECT_FALSE(fresh.NeverKill);
    EXPECT_TRUE(fresh.NeverSend);
    EXPECT_EQ(fresh.BlockedCountries, "");
    EXPECT_FALSE(FileExists(CountriesFilePath()));

    // Once the standard templates are installed, sending is allowed again.
    ASSERT_TRUE(InstallStandardComplaintsFiles());
    EXPECT_FALSE(ReadFilterSettings().NeverSend);
    {
        // The settings object lives in its own block, so it is closed before the snapshot reads
        // the settings again.
        TSettings settings;
        settings.SetFilterTypeActive(1, false);
        settings.SetNeverAutoKillMessage(true);
    }
    TFilterSettings snapshot = ReadFilterSettings();
    EXPECT_FALSE(snapshot.TypeActive[1]);
    EXPECT_TRUE(snapshot.TypeActive[2]);
    // Turning on never-kill also leaves NeverSend on, even with templates present.
    EXPECT_TRUE(snapshot.NeverKill);
    EXPECT_TRUE(snapshot.NeverSend);
}
