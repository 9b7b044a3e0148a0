// Reading messages into records as a check reads them: every corpus message's header
// alone (TOP n 0) and whole (RETR), without attachment files. Reported as messages per
// second.
#include "checking/message_reader.h"
#include "storage/html_format_mail.h"
#include "storage/message_record.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Returns every .eml message of the test corpus, each cut to its header when headerOnly is set.
std::vector<std::string> Corpus(bool headerOnly)
{
    std::vector<std::string> messages;
    for (const auto& entry : fs::directory_iterator(fs::path(__FILE__).parent_path() / ".." / "tests" / "data" / "corpus")) {
        if (entry.path().extension() != ".eml")
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (headerOnly) {
            // Up to the first empty line, as TOP n 0 returns it.
            std::size_t pos = 0;
            // Advances line by line until pos sits at a line starting with LF or CRLF, the empty
            // line.
            while (pos < raw.size() && raw[pos] != '\n' && raw.compare(pos, 2, "\r\n") != 0)
                pos = raw.find('\n', pos) == std::string::npos ? raw.size() : raw.find('\n', pos) + 1;
            raw.resize(std::min(raw.size(), raw.find('\n', pos) + 1));
        }
        messages.push_back(std::move(raw));
    }
    // Sorted by content, so every run reads the messages in the same order.
    std::sort(messages.begin(), messages.end());
    return messages;
}

void Read(benchmark::State& state, bool headerOnly)
{
    // The files are read before the timed loop, so only reader.Read is measured.
    const std::vector<std::string> messages = Corpus(headerOnly);
    THtmlFormatMail html;
    TMessageReader reader("", html);
    for (auto _ : state)
        for (const std::string& raw : messages) {
            // A fresh record for each message, so nothing read carries over into the next.
            TMessageRecord record;
            reader.Read(raw, "uidl", static_cast<std::int32_t>(raw.size()), record);
            benchmark::DoNotOptimize(record);
        }
    // Items are iterations times messages, so the rate reads as messages per second.
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * messages.size()));
}

void BM_ReadHeaders(benchmark::State& state) { Read(state, true); }
void BM_ReadWhole(benchmark::State& state) { Read(state, false); }

} // namespace

BENCHMARK(BM_ReadHeaders)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadWhole)->Unit(benchmark::kMillisecond);
