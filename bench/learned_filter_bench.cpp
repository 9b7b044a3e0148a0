// The learned filter's share of a check: LearnedFeatures, and LearnedFeatures with the
// model's Probability, for every message of the labelled corpus (../shared/corpus-labeled,
// 3,827 real messages) read into a record as a check reads it, its header alone (TOP n 0)
// and whole. The model is taught the whole corpus first. Reported as the time per message
// (counter per_message); skipped with a message when the corpus is missing.
#include "checking/message_reader.h"
#include "filtering/learned_features.h"
#include "filtering/learned_model.h"
#include "storage/html_format_mail.h"
#include "storage/message_record.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path kCorpus = fs::path(QUORVIX_SOURCE_DIR) / ".." / "shared" / "corpus-labeled";

struct TCorpus {
    std::vector<TMessageRecord> Headers;
    std::vector<TMessageRecord> Whole;
    TLearnedModel Model;
};

// Up to and with the empty line, as TOP n 0 returns it.
std::string HeaderOf(const std::string& raw)
{
    std::size_t pos = 0;
    while (pos < raw.size() && raw[pos] != '\n' && raw.compare(pos, 2, "\r\n") != 0) {
        const std::size_t end = raw.find('\n', pos);
        pos = end == std::string::npos ? raw.size() : end + 1;
    }
    const std::size_t end = raw.find('\n', pos);
    return raw.substr(0, end == std::string::npos ? raw.size() : end + 1);
}

const TCorpus* Corpus()
{
    static const std::unique_ptr<const TCorpus> corpus = []() -> std::unique_ptr<const TCorpus> {
        if (!fs::is_directory(kCorpus / "spam") || !fs::is_directory(kCorpus / "ham"))
            return nullptr;
        auto loaded = std::make_unique<TCorpus>();
        THtmlFormatMail html;
        TMessageReader reader("", html);
        for (const char* folder : {"spam", "ham"})
            for (const auto& entry : fs::directory_iterator(kCorpus / folder)) {
                std::ifstream in(entry.path(), std::ios::binary);
                const std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
                const auto size = static_cast<std::int32_t>(raw.size());
                TMessageRecord whole;
                reader.Read(raw, "", size, whole);
                loaded->Model.Learn(LearnedFeatures(whole), LearnedDigest(whole), folder[0] == 's');
                loaded->Whole.push_back(std::move(whole));
                TMessageRecord header;
                reader.Read(HeaderOf(raw), "", size, header);
                loaded->Headers.push_back(std::move(header));
            }
        return loaded;
    }();
    return corpus.get();
}

void Run(benchmark::State& state, bool headersOnly, bool score)
{
    const TCorpus* corpus = Corpus();
    if (!corpus) {
        state.SkipWithError("the labelled corpus is missing (../shared/corpus-labeled)");
        return;
    }
    const std::vector<TMessageRecord>& messages = headersOnly ? corpus->Headers : corpus->Whole;
    for (auto _ : state)
        for (const TMessageRecord& message : messages) {
            const std::vector<std::uint32_t> features = LearnedFeatures(message);
            if (score)
                benchmark::DoNotOptimize(corpus->Model.Probability(features));
            else
                benchmark::DoNotOptimize(features.data());
        }
    state.counters["per_message"] = benchmark::Counter(
        static_cast<double>(messages.size()), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_FeaturesHeaders(benchmark::State& state) { Run(state, true, false); }
void BM_FeaturesWhole(benchmark::State& state) { Run(state, false, false); }
void BM_ScoreHeaders(benchmark::State& state) { Run(state, true, true); }
void BM_ScoreWhole(benchmark::State& state) { Run(state, false, true); }

} // namespace

BENCHMARK(BM_FeaturesHeaders)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_FeaturesWhole)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_ScoreHeaders)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_ScoreWhole)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
