// Classification end to end: every message of the labelled corpus (../shared/corpus-labeled,
// 3,827 real messages) read from its file, turned into a record and classified as
// `quorvix-cli classify` does it, against a filters file of 500 subject and message-text
// rules and 1,000 friends, with the rule module built beside the benchmarks. Beside it
// the floor of a plain multi-pattern search: grep -F -i -l -f with the same 500 operands
// over the same files, with grep's own CPU time (counter child_cpu_ms). Each the median
// of five runs.
#include "app/app_info.h"
#include "app/folders.h"
#include "app/utilities.h"
#include "checking/message_reader.h"
#include "filtering/compiled_filters.h"
#include "filtering/filter_codes.h"
#include "filtering/filter_evaluation.h"
#include "filtering/filters_dll_proxy.h"
#include "filtering/filters_file.h"
#include "storage/html_format_mail.h"
#include "storage/message_record.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <sys/resource.h>

namespace {

namespace fs = std::filesystem;

constexpr int kRules = 500;
constexpr int kFriends = 1000;

// Phrases of the kind spam rules test for: the first ten occur in the corpus, the others
// do not.
const char* const kPhrases[] = {"unsubscribe",     "click here",   "free",          "offer",
                                "remove",          "insurance",    "credit",        "verify",
                                "weight",          "sale",         "make money fast", "special promotion",
                                "risk free",       "online pharmacy", "work from home", "earn extra cash",
                                "financial freedom", "you have won", "hot stocks",  "satisfaction guaranteed"};
const std::uint8_t kActions[] = {kKillAction, kMarkSpamAction, kMarkSuspiciousAction};

struct TBench {
    std::string Home;
    std::vector<std::string> Files;
    std::vector<std::string> Operands;
    std::string OperandsFile;
    std::unique_ptr<TFiltersDllProxy> Module;
};

const fs::path kCorpus = fs::path(QUORVIX_SOURCE_DIR) / ".." / "shared" / "corpus-labeled";

std::vector<std::string> CorpusFiles()
{
    std::vector<std::string> files;
    for (const char* folder : {"ham", "spam"})
        for (const auto& entry : fs::directory_iterator(kCorpus / folder))
            files.push_back(fs::canonical(entry.path()).string());
    std::sort(files.begin(), files.end());
    return files;
}

// Each phrase once alone (so it matches where the phrase occurs), then with numbers that
// make the other operands distinct.
std::vector<std::string> Operands()
{
    std::vector<std::string> operands;
    for (int i = 0; i < kRules; ++i) {
        const int phrases = static_cast<int>(std::size(kPhrases));
        std::string phrase = kPhrases[i % phrases];
        operands.push_back(i < phrases ? phrase : phrase + " " + std::to_string(i));
    }
    return operands;
}

void WriteFiltersFile(const std::vector<std::string>& operands)
{
    TFiltersFile file;
    for (int i = 0; i < kRules; ++i) {
        TFilterRecord r;
        r.Filter.FilterType = i % 2 ? kSubjectFilter : kMessageTextFilter;
        r.Filter.ConditionType = kContains;
        r.Filter.Condition = operands[static_cast<std::size_t>(i)];
        r.Filter.ActionType = kActions[static_cast<std::size_t>(i) % std::size(kActions)];
        file.Append(r);
    }
    for (int i = 0; i < kFriends; ++i) {
        TFilterRecord r;
        r.Filter.FilterType = kFriendAddress;
        r.Filter.ConditionType = kEquals;
        r.Filter.Condition = "friend" + std::to_string(i) + "@mail" + std::to_string(i % 97) + ".example.org";
        r.Filter.ActionType = kAcceptAction;
        file.Append(r);
    }
    file.OrderedRewrite(false);
}

TBench& Bench()
{
    static TBench bench = [] {
        TBench b;
        b.Home = (fs::temp_directory_path() / "quorvix-classify-bench").string() + "/";
        fs::remove_all(b.Home);
        fs::create_directories(b.Home);
        SetUpAppInfo("/proc/self/exe", b.Home);
        CreateFolders();
        b.Files = CorpusFiles();
        b.Operands = Operands();
        WriteFiltersFile(b.Operands);
        b.OperandsFile = b.Home + "operands.txt";
        std::ofstream out(b.OperandsFile, std::ios::binary);
        for (const std::string& operand : b.Operands)
            out << operand << '\n';
        // The module built beside the benchmarks (build folder/bench/ → build folder).
        fs::path module = fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "Filters.so";
        b.Module = std::make_unique<TFiltersDllProxy>(module.string());
        return b;
    }();
    return bench;
}

void BM_ClassifyCorpus(benchmark::State& state)
{
    if (!fs::is_directory(kCorpus)) {
        state.SkipWithError("the labelled corpus is missing (../shared/corpus-labeled)");
        return;
    }
    TBench& b = Bench();
    const TFilterSettings settings;
    const THtmlFormatMail htmlFormat;
    TMessageReader reader("", htmlFormat);
    TFiltersFile file;
    const auto filters = TCompiledFilters::Of(file); // read once for the whole run, as a check batch does
    std::int64_t decided = 0;
    for (auto _ : state) {
        for (const std::string& file : b.Files) {
            std::string raw;
            ReadWholeFile(file, raw); // as quorvix-cli classify reads it
            TMessageRecord message;
            reader.Read(raw, std::string(), static_cast<std::int32_t>(raw.size()), message);
            decided += ClassifyMessage(*filters, *b.Module, message, "you@example.com", settings).Result != kNoMatch;
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * b.Files.size()));
    state.counters["messages"] = static_cast<double>(b.Files.size());
    state.counters["decided/pass"] = static_cast<double>(decided / state.iterations());
    state.counters["module"] = b.Module->IsLoaded() ? 1 : 0;
}
// Wall time for both: grep does its work in a child process.
BENCHMARK(BM_ClassifyCorpus)
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(5)->DisplayAggregatesOnly(true);

// User and system time of the children waited for so far.
double ChildrenCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

void BM_GrepOperandsFloor(benchmark::State& state)
{
    if (!fs::is_directory(kCorpus)) {
        state.SkipWithError("the labelled corpus is missing (../shared/corpus-labeled)");
        return;
    }
    TBench& b = Bench();
    // The folders hold the corpus files and nothing else; one argument per file would
    // pass the limit of a command line.
    std::string command = "grep -F -i -l -r -f '" + b.OperandsFile + "' '" + (kCorpus / "ham").string() + "' '"
                        + (kCorpus / "spam").string() + "'";
    command += " > /dev/null";
    const double before = ChildrenCpuSeconds();
    for (auto _ : state) {
        int status = std::system(command.c_str());
        benchmark::DoNotOptimize(status);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * b.Files.size()));
    // The CPU column counts this process alone; the machine may be loaded, so compare
    // grep's own CPU time with the classification's CPU column.
    state.counters["child_cpu_ms"] = (ChildrenCpuSeconds() - before) * 1000 / static_cast<double>(state.iterations());
}
BENCHMARK(BM_GrepOperandsFloor)
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(5)->DisplayAggregatesOnly(true);

} // namespace
