// Rule matching: a rule set of 500 subject and message-text rules (half of them with
// wildcards) and 1,000 friend addresses, run with Match against every message of the
// corpus, prepared once each as classification prepares them. Reported as rules per
// second; beside it the cost of preparing one message.
#include "app/app_info.h"
#include "checking/message_reader.h"
#include "filtering/filter_message_context.h"
#include "filtering/general_filter_record.h"
#include "storage/html_format_mail.h"
#include "storage/message_record.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Passed to every TFilterMessageContext, here and in BM_PrepareContexts, so both benchmarks
// prepare messages alike.
constexpr std::int32_t kDefaultLookIn = 164;
// 500 text rules plus 1,000 friend rules make 1,500 rules for each message.
constexpr int kTextRules = 500;
constexpr int kFriends = 1000;

// Operands as users and filter updates write them: spam words and phrases, mostly
// absent from ordinary mail.
const char* const kWords[] = {"viagra",     "free money",   "casino",     "lottery",     "winner",
                              "unsubscribe", "click here",  "limited time", "act now",   "mortgage",
                              "weight loss", "no prescription", "replica",  "cheap",       "investment",
                              "dear friend", "urgent",      "congratulations", "bitcoin", "loan",
                              "viagra now",  "meeting",     "invoice",    "offer",       "guaranteed"};
// Compiled with CompileWildcard for the rules with a wildcard.
const char* const kPatterns[] = {"v?agra",       "fr*e money", "c#sino",     "win{2-4}er",  "click+here",
                                 "$$$*",  "act^now",    "l?tt?ry",    "*off*",       "100% fr?e",
                                 "dear*friend", "urg#nt",     "bit*coin",   "lo{1-3}n",    "{3}cheap"};
// kContains fills three of the eight entries, so a random pick chooses it most often.
const std::uint8_t kTextConditions[] = {kContains, kContains, kContains, kContainsWord, kStartsWith,
                                        kEndsWith, kEquals,   kNotContains};

// Contexts[m] is prepared from *Messages[m]. The messages live on the heap, so their addresses
// stay fixed when the vector grows or the struct is moved.
struct TBench {
    std::vector<std::unique_ptr<TMessageRecord>> Messages;
    std::vector<std::unique_ptr<TFilterMessageContext>> Contexts;
    std::vector<TGeneralFilterRecord> Rules;
};

// Reads every .eml file of tests/data/corpus beside this source, passing each file name as the
// reader's second argument.
std::vector<std::unique_ptr<TMessageRecord>> CorpusMessages()
{
    static const THtmlFormatMail htmlFormat;
    TMessageReader reader("", htmlFormat);
    std::vector<std::unique_ptr<TMessageRecord>> messages;
    fs::path corpus = fs::path(__FILE__).parent_path() / ".." / "tests" / "data" / "corpus";
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(corpus))
        if (entry.path().extension() == ".eml")
            files.push_back(entry.path());
    // Sorted by path so every run reads the same messages in the same order.
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) {
        std::ifstream in(file, std::ios::binary);
        std::stringstream raw;
        raw << in.rdbuf();
        auto message = std::make_unique<TMessageRecord>();
        reader.Read(raw.str(), file.filename().string(), static_cast<std::int32_t>(raw.str().size()), *message);
        messages.push_back(std::move(message));
    }
    return messages;
}

std::vector<TGeneralFilterRecord> RuleSet()
{
    // A fixed seed gives the same rule set on every run.
    std::mt19937 random(2004);
    std::vector<TGeneralFilterRecord> rules;
    for (int i = 0; i < kTextRules; ++i) {
        TGeneralFilterRecord r;
        // Odd i gives subject rules and even i message-text rules.
        r.FilterType = i % 2 ? kSubjectFilter : kMessageTextFilter;
        r.ConditionType = kTextConditions[random() % std::size(kTextConditions)];
        // A message-text rule never ends up with kEndsWith, which is replaced with kContains.
        if (r.FilterType == kMessageTextFilter && r.ConditionType == kEndsWith)
            r.ConditionType = kContains;
        r.ActionType = kKillAction;
        // i % 4 < 2 holds for i = 0 and 1 of every four. Half the rules get wildcards, and both
        // subject and message-text rules are among them.
        if (i % 4 < 2) {
            r.Flags = kContainsWildcardFlag;
            r.CompileWildcard(kPatterns[random() % std::size(kPatterns)]);
        } else {
            // Every third plain rule gets its number appended; i = 6 gives 6 % 4 = 2 (plain) and 6
            // % 3 = 0, e.g. "casino 6".
            r.Condition = std::string(kWords[random() % std::size(kWords)]) + (i % 3 ? "" : " " + std::to_string(i));
        }
        rules.push_back(r);
    }
    for (int i = 0; i < kFriends; ++i) {
        TGeneralFilterRecord r;
        r.FilterType = kFriendAddress;
        r.ConditionType = kEquals;
        // The domain number comes from the same seeded generator, in the range 0 to 199.
        r.Condition = "friend" + std::to_string(i) + "@mail" + std::to_string(random() % 200) + ".example.com";
        r.ActionType = kAcceptAction;
        rules.push_back(r);
    }
    return rules;
}

TBench& Bench()
{
    // Built once on the first call and shared by both benchmarks. The app info is set up first,
    // with the temp directory.
    static TBench bench = [] {
        SetUpAppInfo("/proc/self/exe", fs::temp_directory_path().string() + "/");
        TBench b;
        b.Messages = CorpusMessages();
        for (const auto& m : b.Messages)
            b.Contexts.push_back(std::make_unique<TFilterMessageContext>(*m, kDefaultLookIn));
        b.Rules = RuleSet();
        return b;
    }();
    return bench;
}

void BM_MatchRuleSet(benchmark::State& state)
{
    TBench& b = Bench();
    std::string reason;
    std::int64_t matches = 0;
    for (auto _ : state) {
        for (std::size_t m = 0; m < b.Messages.size(); ++m)
            for (const TGeneralFilterRecord& rule : b.Rules)
                matches += rule.Match(*b.Messages[m], "user@example.com", *b.Contexts[m], reason) != kNoMatch;
    }
    // Each pass evaluates every rule against every message, so items per second read as rules per
    // second; one pass over 20 messages counts 30,000.
    std::int64_t evaluated = static_cast<std::int64_t>(state.iterations() * b.Messages.size() * b.Rules.size());
    state.SetItemsProcessed(evaluated);
    state.counters["messages"] = static_cast<double>(b.Messages.size());
    state.counters["rules"] = static_cast<double>(b.Rules.size());
    // Every pass gives the same matches, so dividing by the iterations gives the matches of one
    // pass.
    state.counters["matches/pass"] = static_cast<double>(matches / state.iterations());
}
BENCHMARK(BM_MatchRuleSet)->Unit(benchmark::kMillisecond);

void BM_PrepareContexts(benchmark::State& state)
{
    TBench& b = Bench();
    for (auto _ : state)
        for (const auto& m : b.Messages) {
            // A context is prepared and dropped for each message; reading Subject keeps the work
            // from being optimized away.
            TFilterMessageContext context(*m, kDefaultLookIn);
            benchmark::DoNotOptimize(context.Subject());
        }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * b.Messages.size()));
}
BENCHMARK(BM_PrepareContexts)->Unit(benchmark::kMillisecond);

} // namespace
