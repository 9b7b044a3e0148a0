// The rules held in memory against the filters file's own evaluation: every corpus
// message with a few hundred generated rules of every type, condition, wildcard and
// case flag gives the same result, reason and rule position both ways.
#include "filtering/compiled_filters.h"

#include "app/utilities.h"
#include "checking/message_reader.h"
#include "filtering/filter_lists.h"
#include "filtering/filter_message_context.h"
#include "filtering/filters_dll_proxy.h"
#include "filtering/filters_file.h"
#include "platform/mbcs.h"
#include "storage/html_format_mail.h"
#include "storage/message_record.h"
#include "support/temp_home.h"
#include "support/read_message.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <set>

namespace {

// Reads every file in the corpus folder. Paths are sorted because directory_iterator order is
// unspecified, and the rules generated from the material depend on the order of the messages.
std::vector<TMessageRecord> Corpus()
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(std::string(QUORVIX_TEST_DATA) + "/corpus"))
        names.push_back(entry.path().string());
    std::sort(names.begin(), names.end());
    std::vector<TMessageRecord> messages;
    for (const std::string& name : names)
        messages.push_back(ReadMessage(ReadFileBytes(name), name));
    return messages;
}

// The texts the rules of each kind are tested on, gathered from the corpus.
struct TMaterial {
    // One list of sample strings for each kind of rule, so that generated operands come from real
    // message text and some rules can hit.
    std::vector<std::string> Subjects, Texts, Users, Domains, FromAddresses, FromDomains, ToAddresses, Headers;
};

TMaterial Gather(const std::vector<TMessageRecord>& messages)
{
    TMaterial m;
    for (const TMessageRecord& message : messages) {
        // The number 164 is the same value that both evaluations receive in the tests below.
        TFilterMessageContext context(message, 164);
        m.Subjects.push_back(context.Subject().Received.Text());
        // Each text part comes in several forms, and the received text of every form is collected.
        for (const auto& part : context.TextParts())
            for (const TFilterTextForms& variant : part)
                m.Texts.push_back(variant.Received.Text());
        const TAddressLists& lists = context.AddressLists(164);
        m.Users.insert(m.Users.end(), lists.Users.begin(), lists.Users.end());
        m.Domains.insert(m.Domains.end(), lists.Domains.begin(), lists.Domains.end());
        for (const std::string& a : context.LowerAddresses(kLookInFrom))
            m.FromAddresses.push_back(a);
        for (const std::string& d : context.FieldAddressLists(kLookInFrom).LowerDomains)
            m.FromDomains.push_back(d);
        for (const std::string& a : context.LowerAddresses(kLookInTo))
            m.ToAddresses.push_back(a);
        // Each header sample joins the values of X-Mailer and Content-Type, the two fields that
        // header rules name in Condition2.
        m.Headers.push_back(message.HeaderValue("X-Mailer") + message.HeaderValue("Content-Type"));
    }
    // Strings shorter than two bytes are dropped, so every piece taken from the material has at
    // least two bytes.
    for (auto* list : {&m.Subjects, &m.Texts, &m.Users, &m.Domains, &m.FromAddresses, &m.FromDomains,
                       &m.ToAddresses, &m.Headers})
        std::erase_if(*list, [](const std::string& s) { return s.size() < 2; });
    return m;
}

// Every draw comes from one mt19937 with a fixed seed of 18. The same corpus therefore yields the
// same rules on every run, and the order of calls decides which numbers each rule receives.
class TRuleMaker {
public:
    explicit TRuleMaker(const TMaterial& material) : Material(material) {}

    // A piece of one of the texts: two to twelve bytes from anywhere, so that some
    // start or end inside a multi-byte character; sometimes in other case.
    std::string Piece(const std::vector<std::string>& from)
    {
        const std::string& text = Pick(from);
        // For example, a 20-byte text with a draw of 3 gives a length of 5 and a start from 0 to
        // 15. A 5-byte text with a draw of 7 gives min(5, 9) = 5, so the start draw is taken
        // modulo 1 and the whole text is used.
        std::size_t length = std::min<std::size_t>(text.size(), 2 + Random() % 11);
        std::string piece = text.substr(Random() % (text.size() - length + 1), length);
        if (Random() % 4 == 0)
            piece = AnsiUpperCase(piece);
        // The piece is clipped to the record's operand limit.
        return piece.substr(0, TGeneralFilterRecord::kMaxOperandLength);
    }

    // A whole word of a text, or two with a blank between.
    std::string Word(const std::vector<std::string>& from)
    {
        // The loop skips index 0 and splits the rest of the word string at blanks, keeping each
        // non-empty stretch. Stretches between adjacent blanks are empty and are skipped.
        std::string words = TFilterText(Pick(from)).Words();
        std::vector<std::string> list;
        for (std::size_t start = 1; start < words.size();) {
            std::size_t end = words.find(' ', start);
            if (end > start)
                list.push_back(words.substr(start, end - start));
            start = end + 1;
        }
        // A text with no words gives the operand "x".
        if (list.empty())
            return "x";
        std::size_t i = Random() % list.size();
        std::string word = list[i];
        // One draw in three appends the following word, but only if there is one.
        if (Random() % 3 == 0 && i + 1 < list.size())
            word += " " + list[i + 1];
        return word.substr(0, 40);
    }

    // Subject rules take their operands from subjects, and all other text rules from body text.
    // Contains-word rules get whole words so that word boundaries can match. A wildcard operand
    // joins an escaped piece, one of seven wildcard signs and a second escaped piece, and one
    // pattern in three gets a leading star. If the pattern fails to compile, the rule keeps the
    // plain operand without the wildcard flag.
    TFilterRecord Text(std::uint8_t type, std::uint8_t condition, bool wildcard, bool caseSensitive)
    {
        const auto& from = type == kSubjectFilter ? Material.Subjects : Material.Texts;
        TFilterRecord r = Make(type, condition);
        // The case flag is set first, and the wildcard flag is ORed onto it afterwards.
        r.Filter.Flags = caseSensitive ? kCaseSensitiveFlag : 0;
        std::string operand = condition == kContainsWord ? Word(from) : Piece(from);
        if (wildcard) {
            const char* joins[] = {"*", "?", "#", "+", "^", "{1-3}", "{0-0}"};
            std::string pattern = Escape(operand) + joins[Random() % 7] + Escape(Piece(from));
            if (Random() % 3 == 0)
                pattern = "*" + pattern;
            if (r.Filter.CompileWildcard(pattern))
                r.Filter.Flags |= kContainsWildcardFlag;
            else
                r.Filter.Condition = operand;
        } else {
            r.Filter.Condition = operand;
        }
        return r;
    }

    // Each rule gets a random action from 0 to 5 and action info from 0 to 31. Both evaluations
    // must report the same action and action info.
    TFilterRecord Make(std::uint8_t type, std::uint8_t condition)
    {
        TFilterRecord r;
        r.Filter.FilterType = type;
        r.Filter.ConditionType = condition;
        r.Filter.ActionType = static_cast<std::uint8_t>(Random() % 6);
        r.Filter.ActionExtInfo = static_cast<std::uint16_t>(Random() % 32);
        r.Filter.ConditionExtInfo = 164;
        return r;
    }

    const std::string& Pick(const std::vector<std::string>& from) { return from[Random() % from.size()]; }
    // Every call advances the shared generator, including the calls that GeneratedRules makes
    // directly.
    std::uint32_t Random() { return Generator(); }

private:
    // Walks the text one character at a time by CharLength. Only one-byte characters in the
    // wildcard sign set get a backslash, so a trailing byte of a multi-byte character is never
    // escaped. For example, "a*b" becomes "a\*b".
    static std::string Escape(const std::string& text)
    {
        std::string out;
        for (std::size_t i = 0; i < text.size();) {
            std::size_t n = CharLength(text, i);
            if (n == 1 && std::string_view("\\{-}^?#*+").find(text[i]) != std::string_view::npos)
                out += '\\';
            out.append(text, i, n);
            i += n;
        }
        return out;
    }

    const TMaterial& Material;
    std::mt19937 Generator{18};
};

// Rules that decide on their literal first, in random order, then the rules that are
// tested for every message: most of these seldom hold, so that the evaluation of a
// message goes deep into the file.
std::vector<TFilterRecord> GeneratedRules(const TMaterial& material)
{
    TRuleMaker make(material);
    std::vector<TFilterRecord> literal, always;
    // Each condition offered for subject and message text gets ten rules. For text conditions, i =
    // 2, 5 and 8 give the three wildcard rules, and the five odd values of i give the
    // case-sensitive rules.
    for (std::uint8_t type : {kSubjectFilter, kMessageTextFilter})
        for (std::uint8_t condition = kContains; condition <= kIsUpperCase; ++condition) {
            if (!IsConditionOffered(type, condition))
                continue;
            for (int i = 0; i < 10; ++i) {
                TFilterRecord r = make.Text(type, condition, i % 3 == 2 && IsTextCondition(condition), i % 2 == 1);
                // The five positive conditions go to the literal list. All other conditions, such
                // as negations, go to the always-tested list.
                bool positive = condition == kContains || condition == kContainsWord || condition == kEquals
                             || condition == kStartsWith || condition == kEndsWith;
                (positive ? literal : always).push_back(r);
            }
        }
    // There are 15 each of friend address, domain and mailing-list rules. Their operands come from
    // the From addresses, From domains and To addresses of the corpus, so they do match messages.
    for (int i = 0; i < 15; ++i) {
        TFilterRecord r = make.Make(kFriendAddress, kEquals);
        r.Filter.Condition = make.Pick(material.FromAddresses);
        literal.push_back(r);
        r = make.Make(kFriendDomain, kEquals);
        r.Filter.Condition = make.Pick(material.FromDomains);
        literal.push_back(r);
        r = make.Make(kFriendMailingList, kEquals);
        r.Filter.Condition = make.Pick(material.ToAddresses);
        literal.push_back(r);
    }
    // The shuffle uses its own generator with seed 7, so it does not consume draws from the rule
    // maker.
    std::shuffle(literal.begin(), literal.end(), std::mt19937(7));
    // Each of the five conditions gets a sender rule, with a user piece under that condition and a
    // domain piece under contains. It also gets a header rule, whose field name goes in
    // Condition2. Both operands are lower-cased.
    for (std::uint8_t condition : {kContains, kEquals, kStartsWith, kEndsWith, kNotContains}) {
        TFilterRecord r = make.Make(kSenderFilter, condition);
        r.Filter.Condition = AnsiLowerCase(make.Piece(material.Users));
        r.Filter.ConditionType2 = kContains;
        r.Filter.Condition2 = AnsiLowerCase(make.Piece(material.Domains));
        always.push_back(r);
        r = make.Make(kHeaderFilter, condition);
        r.Filter.Condition = AnsiLowerCase(make.Piece(material.Headers));
        r.Filter.Condition2 = make.Random() % 2 ? "X-Mailer" : "Content-Type";
        always.push_back(r);
    }
    // Size, priority and date rules are made for less, greater and between, with fixed bounds. The
    // size range for between is 3000 to 3100, and the limits for less and greater are 900 and
    // 60000.
    for (std::uint8_t condition : {kLess, kGreater, kBetween}) {
        TFilterRecord r = make.Make(kSizeFilter, condition);
        r.Filter.SizeFrom = condition == kBetween ? 3000 : (condition == kLess ? 900 : 60000);
        r.Filter.SizeTo = 3100;
        always.push_back(r);
        r = make.Make(kPriorityFilter, condition);
        r.Filter.PriorityFrom = condition == kGreater ? 3 : 1;
        r.Filter.PriorityTo = 1;
        always.push_back(r);
        r = make.Make(kDateFilter, condition);
        r.Filter.DateFrom = condition == kLess ? 36000 : 47000;
        r.Filter.DateTo = 38000;
        always.push_back(r);
    }
    // One attachment-exists rule, plus one rule for each test type from kIllegalSenderTest to
    // kIllegalReceivedTest, each with no condition.
    always.push_back(make.Make(kAttachmentFilter, kExists));
    for (std::uint8_t test = kIllegalSenderTest; test <= kIllegalReceivedTest; ++test)
        always.push_back(make.Make(test, kNoCondition));
    // The always-tested rules are shuffled with seed 9 and placed after all literal rules.
    std::shuffle(always.begin(), always.end(), std::mt19937(9));
    literal.insert(literal.end(), always.begin(), always.end());
    return literal;
}

// Appends each record in turn to the filters file that TFiltersFile opens in the current home.
void WriteRules(std::vector<TFilterRecord> rules)
{
    TFiltersFile file;
    for (TFilterRecord& r : rules)
        file.Append(r);
}

} // namespace

TEST(CompiledFilters, DecideAsTheFileOrderEvaluationOverTheCorpus)
{
    TTempHome home;
    // The module path lies under the temporary home and is never created, so both evaluations use
    // the same proxy and neither has a module to consult.
    TFiltersDllProxy noModule(home("Nowhere/Filters.so"));
    const std::vector<TMessageRecord> messages = Corpus();
    ASSERT_GE(messages.size(), 100u);
    const std::vector<TFilterRecord> rules = GeneratedRules(Gather(messages));
    WriteRules(rules);

    TFiltersFile file;
    // The compiled rules are built from the same file and must hold every generated rule.
    const auto compiled = TCompiledFilters::Of(file);
    ASSERT_EQ(compiled->RuleCount(), rules.size());
    // The second switch set turns off only the subject rules, which checks that both evaluations
    // honour the switches in the same way.
    TFilterTypeSwitches subjectOff;
    subjectOff.fill(true);
    subjectOff[kSubjectFilter] = false;
    std::set<std::int64_t> deciding;
    // The first switch set is brace-initialised with nine true values.
    for (const TFilterTypeSwitches& switches : {TFilterTypeSwitches{true, true, true, true, true, true, true, true, true},
                                                subjectOff})
        for (std::size_t m = 0; m < messages.size(); ++m) {
            const TMessageRecord& message = messages[m];
            const std::string account = "you@example.com";
            // Both evaluations get the same message, account, switches, 164 and proxy. The result,
            // the deciding record position, the reason and the action info must all be equal.
            TFilterOutcome plain = file.EvaluateMessage(message, account, switches, 164, noModule);
            TFilterOutcome fast = compiled->EvaluateMessage(message, account, switches, 164, noModule);
            EXPECT_EQ(fast.Result, plain.Result) << m;
            EXPECT_EQ(fast.RecordPosition, plain.RecordPosition) << m;
            EXPECT_EQ(fast.Reason, plain.Reason) << m;
            EXPECT_EQ(fast.ActionExtInfo, plain.ActionExtInfo) << m;
            // The positions of deciding rules are collected to show how deep into the file the
            // evaluations went.
            if (plain.Result != kNoMatch)
                deciding.insert(plain.RecordPosition);
        }
    // The comparison went deep: many different rules decided.
    EXPECT_GE(deciding.size(), 40u);
}

// Hand-made cases at the edges of the literal search: byte hits that are no character
// hits, ASCII case, and contains-word over punctuation.
TEST(CompiledFilters, TheMatcherJudgesWhatTheLiteralSearchFinds)
{
    // One subject rule per case. Matches states whether the file evaluation is expected to mark
    // the message as spam.
    struct TCase {
        const char* Name;
        std::string Subject;
        std::uint8_t Condition;
        std::string Operand;
        std::uint8_t Flags;
        bool Matches;
    };
    // In the first case the subject holds two two-byte characters, and the operand bytes occur
    // only at offset 1, across the boundary between them. A byte search finds them, but the match
    // must reject them. In the second case a leading "x" places the same bytes at offset 1 on a
    // character boundary, so they do match.
    const TCase cases[] = {
        {"a hit across two GB18030 characters", "\xB0\xA1\xB0\xA1", kContains, "\xA1\xB0", 0, false},
        {"a hit on the characters", "x\xB0\xA1\xB0\xA1", kContains, "\xB0\xA1", 0, true},
        {"caseless ASCII", "Big SaLe Today", kContains, "sale", 0, true},
        {"case-sensitive ASCII", "Big SaLe Today", kContains, "Sale", kCaseSensitiveFlag, false},
        {"words across punctuation", "buy,now!", kContainsWord, "buy now", 0, true},
        {"a word inside a longer word", "buynow", kContainsWord, "buy", 0, false},
        {"wildcard pieces out of order", "world hello", kContains, "hello*world", kContainsWildcardFlag, false},
        {"wildcard pieces in order", "hello big world", kContains, "hello*world", kContainsWildcardFlag, true},
        {"a negation without its literal", "nothing here", kNotContains, "viagra", 0, true},
    };
    for (const TCase& c : cases) {
        // Each case uses a fresh home, so its single rule is the whole filters file.
        TTempHome home;
        TFiltersDllProxy noModule(home("Nowhere/Filters.so"));
        TFilterRecord r;
        r.Filter.FilterType = kSubjectFilter;
        r.Filter.ConditionType = c.Condition;
        r.Filter.ActionType = kMarkSpamAction;
        r.Filter.Flags = c.Flags;
        // Wildcard operands are compiled into the rule, and all other operands are stored as
        // literal conditions.
        if (c.Flags & kContainsWildcardFlag)
            ASSERT_TRUE(r.Filter.CompileWildcard(c.Operand)) << c.Name;
        else
            r.Filter.Condition = c.Operand;
        WriteRules({r});
        // The raw message carries only a sender, the case's subject and a short body.
        TMessageRecord message = ReadMessage("From: a@b.com\r\nSubject: " + c.Subject + "\r\n\r\nbody\r\n", "m");
        TFiltersFile file;
        TFilterTypeSwitches all;
        all.fill(true);
        TFilterOutcome plain = file.EvaluateMessage(message, "", all, 164, noModule);
        TFilterOutcome fast = TCompiledFilters::Of(file)->EvaluateMessage(message, "", all, 164, noModule);
        // The file evaluation is the reference: it must mark spam exactly when the case expects
        // it. The compiled rules must then agree with it.
        EXPECT_EQ(plain.Result == kMarkSpamAction, c.Matches) << c.Name;
        EXPECT_EQ(fast.Result, plain.Result) << c.Name;
        EXPECT_EQ(fast.Reason, plain.Reason) << c.Name;
    }
}

// TCompiledFilters::Of returns the same shared object while the file is unchanged. The comparisons
// test object identity, not contents.
TEST(CompiledFilters, AreReadAgainOnlyWhenTheFileChanged)
{
    TTempHome home;
    TFilterRecord r;
    r.Filter.FilterType = kSubjectFilter;
    r.Filter.ConditionType = kContains;
    r.Filter.Condition = "sale";
    r.Filter.ActionType = kKillAction;
    WriteRules({r});

    TFiltersFile file;
    const auto first = TCompiledFilters::Of(file);
    EXPECT_EQ(TCompiledFilters::Of(file), first);
    EXPECT_EQ(first->RuleCount(), 1u);

    // Appending the same record again is enough to change the file, so the next Of call builds a
    // new object that holds two rules.
    file.Append(r);
    const auto second = TCompiledFilters::Of(file);
    EXPECT_NE(second, first);
    EXPECT_EQ(second->RuleCount(), 2u);
}
