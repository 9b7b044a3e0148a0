// The learned filter: features of English and Chinese mail, learning and relearning, its
// file (damaged or truncated means untrained), and its place after the rules.
#include "filtering/learned_filter.h"

#include "app/global_names.h"
#include "app/settings.h"
#include "checking/message_reader.h"
#include "filtering/filter_codes.h"
#include "filtering/filter_evaluation.h"
#include "filtering/filter_record.h"
#include "filtering/filters_dll_proxy.h"
#include "filtering/filters_file.h"
#include "filtering/learned_features.h"
#include "platform/codec.h"
#include "storage/html_format_mail.h"
#include "storage/message_record.h"
#include "support/learn_fixtures.h"
#include "support/temp_home.h"
#include "support/read_message.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// Learns spam and good fixtures 0 … count-1 of both languages.
void Teach(int spam, int ham)
{
    // One session for all the fixtures, alternating spam and good mail by index. Odd indexes are
    // the Chinese fixtures, so Teach(20, 20) learns ten of each language in each class.
    TLearnSession session;
    for (int i = 0; i < std::max(spam, ham); ++i) {
        if (i < spam)
            session.Learn(ReadMessage(SpamFixture(i, i % 2 == 1)), true);
        if (i < ham)
            session.Learn(ReadMessage(HamFixture(i, i % 2 == 1)), false);
    }
    std::string error;
    // A failed commit stops the calling test here, with the session's error text.
    ASSERT_TRUE(session.Commit(error)) << error;
}

double Score(const std::string& raw)
{
    // Scores against the committed model, so it only reflects what a successful Teach or Commit
    // has stored.
    return CurrentLearnedModel()->Probability(LearnedFeatures(ReadMessage(raw)));
}

// Classifies with an empty rules file, so only the learned filter can decide.
class LearnedFilterTest : public ::testing::Test {
protected:
    TFilterOutcome Classify(const std::string& raw, const TFilterSettings& settings)
    {
        TFiltersFile file;
        TMessageRecord message = ReadMessage(raw);
        // The filters module path is one that nothing in these tests creates.
        return ClassifyMessage(file, NoModule, message, "you@example.com", settings);
    }
    static TFilterSettings Settings()
    {
        TFilterSettings settings;
        // Settings carry the model explicitly; tests that change thresholds start from this copy.
        settings.LearnedModel = CurrentLearnedModel();
        return settings;
    }

    // Home must be declared before NoModule, because members are built in declaration order and
    // NoModule's path comes from Home.
    TTempHome Home;
    TFiltersDllProxy NoModule{Home("Nowhere/Filters.so")};
};

} // namespace

TEST(LearnedFeatures, ChineseGivesOverlappingPairsAndAsciiWordsIgnoreCase)
{
    const std::string chinese = Utf8ToCodePage("发票优惠");
    // Three adjacent characters give overlapping pairs. With a blank between the second and third,
    // the middle pair is gone, so the lists must differ.
    const auto pairs = LearnedFeatures(ReadMessage("Subject: x\r\n\r\n" + chinese + "\r\n"));
    // 发票, 票优 and 优惠 are features; their order or any other split is not.
    const auto others = LearnedFeatures(ReadMessage("Subject: x\r\n\r\n" + Utf8ToCodePage("发票 优惠") + "\r\n"));
    EXPECT_NE(pairs, others);
    const auto upper = LearnedFeatures(ReadMessage("Subject: x\r\n\r\nCHEAP Watches\r\n"));
    const auto lower = LearnedFeatures(ReadMessage("Subject: x\r\n\r\ncheap watches\r\n"));
    // Case folding of ASCII words makes both spellings give identical feature lists.
    EXPECT_EQ(upper, lower);
    // A word in the subject is not the same word in another field.
    EXPECT_NE(LearnedFeatures(ReadMessage("Subject: cheap\r\n\r\n")), LearnedFeatures(ReadMessage("Keywords: cheap\r\n\r\n")));
}

TEST_F(LearnedFilterTest, SimilarSpamScoresHighAndGoodMailLowInBothLanguages)
{
    Teach(24, 24);
    for (bool chinese : {false, true}) {
        EXPECT_GT(Score(SpamFixture(100, chinese)), 0.9) << chinese;
        EXPECT_LT(Score(HamFixture(100, chinese)), 0.1) << chinese;
    }
    const auto model = CurrentLearnedModel();
    // Counts are per message: 24 of each class learned, whatever the language.
    EXPECT_EQ(model->SpamCount(), 24u);
    EXPECT_EQ(model->HamCount(), 24u);
    // Both languages together give more than 100 distinct features from 48 messages.
    EXPECT_GT(model->FeatureCount(), 100u);
}

TEST_F(LearnedFilterTest, RelearningTheSameClassDoesNothingAndTheOtherClassMovesIt)
{
    Teach(20, 20);
    // Learned by Teach: odd numbers are the Chinese ones.
    const std::string message = HamFixture(3, true);
    // Teach learned this message as good mail (index 3 is odd, so Chinese). The score is taken
    // before relearning so it can be compared afterwards.
    const double before = Score(message);
    {
        TLearnSession session;
        // Relearning it in the class it already has counts as Known and leaves the ham count at
        // 20.
        session.Learn(ReadMessage(message), false);
        EXPECT_EQ(session.Tally().Known, 1);
        EXPECT_EQ(session.Model().HamCount(), 20u);
        // Learning it as spam moves it: one count leaves ham and one joins spam, giving 19 and 21.
        session.Learn(ReadMessage(message), true);
        EXPECT_EQ(session.Tally().Moved, 1);
        EXPECT_EQ(session.Model().HamCount(), 19u);
        EXPECT_EQ(session.Model().SpamCount(), 21u);
        std::string error;
        ASSERT_TRUE(session.Commit(error));
    }
    // Its own counts moved: it leans further to spam (its 19 good twins still outweigh it).
    EXPECT_GT(Score(message), before);
    // Back again: counted once as good, never twice.
    TLearnSession session;
    // A new session over the committed 19 and 21 moves it back to 20 and 20, so the message is
    // counted once.
    session.Learn(ReadMessage(message), false);
    EXPECT_EQ(session.Tally().Moved, 1);
    EXPECT_EQ(session.Model().HamCount(), 20u);
    EXPECT_EQ(session.Model().SpamCount(), 20u);
}

TEST_F(LearnedFilterTest, ADamagedOrTruncatedFileIsUntrainedAndClassificationGoesOn)
{
    Teach(20, 20);
    const std::string path = LearnedFilterFilePath();
    const std::string good = ReadFileBytes(path);
    struct TCase {
        const char* Name;
        std::string Bytes;
    };
    std::string flipped = good;
    // XOR with 0x40 flips a single bit in the byte at the middle of the file.
    flipped[good.size() / 2] ^= 0x40;
    const TCase cases[] = {{"truncated", good.substr(0, good.size() - 100)},
                           {"one byte changed", flipped},
                           {"not a model", "hello"},
                           {"empty", ""}};
    for (const TCase& c : cases) {
        // The log is cleared for each case, so the search below only sees the line written for
        // this file.
        std::filesystem::remove(TroubleShootingLogPath());
        WriteFileBytes(path, c.Bytes);
        const auto model = CurrentLearnedModel();
        // A file that fails to load gives an empty model, not part of one: no spam and no good
        // mail at all.
        EXPECT_EQ(model->SpamCount() + model->HamCount(), 0u) << c.Name;
        EXPECT_FALSE(model->Ready()) << c.Name;
        const std::string log = ReadFileBytes(TroubleShootingLogPath());
        EXPECT_NE(log.find("Learned filter file damaged"), std::string::npos) << c.Name;
        // Asked again about the same file: no second line.
        CurrentLearnedModel();
        EXPECT_EQ(ReadFileBytes(TroubleShootingLogPath()), log) << c.Name;
        // Even with the damaged file, classification runs on and ends with no match.
        EXPECT_EQ(Classify(SpamFixture(100, false), Settings()).Result, kNoMatch) << c.Name;
    }
    // A learning run over a damaged file starts afresh and writes a whole one.
    Teach(1, 0);
    EXPECT_EQ(CurrentLearnedModel()->SpamCount(), 1u);
}

TEST_F(LearnedFilterTest, ItMarksNothingUntilItKnowsTheMinimumOfBothClasses)
{
    // One spam short of the minimum, with plenty of good mail.
    Teach(kLearnedMinimum - 1, 40);
    const auto model = CurrentLearnedModel();
    // The model already leans to spam, so the no-match results below come from the minimum and not
    // from the score.
    ASSERT_GT(model->Probability(LearnedFeatures(ReadMessage(SpamFixture(100, false)))), 0.5);
    TFilterSettings settings = Settings();
    settings.Learned.Kill = true;
    // Killing switched on and a suspicious threshold of 1 percent are the most eager settings, and
    // still nothing is marked.
    settings.Learned.SuspiciousPercent = 1;
    for (int n = 100; n < 110; ++n) {
        EXPECT_EQ(Classify(SpamFixture(n, n % 2 == 1), settings).Result, kNoMatch);
        EXPECT_EQ(Classify(HamFixture(n, n % 2 == 1), settings).Result, kNoMatch);
    }
    // Fixtures 0 to kLearnedMinimum minus 2 are already known, so only one new spam is counted,
    // which reaches the minimum exactly.
    Teach(kLearnedMinimum, 40);
    EXPECT_EQ(Classify(SpamFixture(100, false), Settings()).Result, kMarkSpamAction);
}

TEST_F(LearnedFilterTest, ItSpeaksAfterTheRulesWithItsReasonAndKillsOnlyWhenSwitchedOn)
{
    Teach(30, 30);
    const std::string spam = SpamFixture(100, true);
    TMessageRecord message = ReadMessage(spam);
    TFiltersFile file;
    TFilterOutcome outcome = ClassifyMessage(file, NoModule, message, "", Settings());
    EXPECT_EQ(outcome.Result, kMarkSpamAction);
    // Position 0 with an empty rules file: no rule record matched, so the decision is the learned
    // filter's.
    EXPECT_EQ(outcome.RecordPosition, 0);
    const std::string reason = CodePageToUtf8(message.RuleDescription());
    // The reason starts with the filter's fixed prefix and a percentage whose first digit is 9,
    // and it ends with a percent sign.
    EXPECT_EQ(reason.rfind("学习过滤：垃圾邮件可能性 9", 0), 0u) << reason;
    EXPECT_EQ(reason.back(), '%');

    struct TCase {
        const char* Name;
        bool Kill;
        bool NeverKill;
        bool Active;
        std::uint8_t Expected;
    };
    // Killing needs all three: the learned filter active, its kill option on, and never-kill off.
    // Switching the filter off gives no match at all.
    const TCase cases[] = {{"killing off", false, false, true, kMarkSpamAction},
                           {"killing on", true, false, true, kKillAction},
                           {"killing on, never kill", true, true, true, kMarkSpamAction},
                           {"switched off", true, false, false, kNoMatch}};
    for (const TCase& c : cases) {
        // Each case stores its options through TSettings, and ReadFilterSettings reads them back,
        // so the learned threshold and switches come from stored settings.
        TSettings settings;
        settings.SetLearnedFilterKill(c.Kill);
        settings.SetNeverAutoKillMessage(c.NeverKill);
        settings.SetLearnedFilterActive(c.Active);
        settings.SetLearnedKillPercent(90);
        EXPECT_EQ(Classify(spam, ReadFilterSettings()).Result, c.Expected) << c.Name;
    }

    // A friend decides before it.
    TSettings().SetLearnedFilterActive(true);
    TFilterRecord rule;
    rule.Filter.FilterType = kFriendAddress;
    rule.Filter.ConditionType = kEquals;
    rule.Filter.Condition = "agent100@fapiao-sales.cn";
    rule.Filter.ActionType = kAcceptAction;
    file.Append(rule);
    // Classify builds its own TFiltersFile, so the rule only reaches it once OrderedRewrite has
    // stored it.
    file.OrderedRewrite(false);
    // The friend result wins even though the learned filter would mark this message as spam.
    EXPECT_EQ(Classify(spam, ReadFilterSettings()).Result, kFriendResult);
}
