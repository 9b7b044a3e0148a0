// The message list's costs: a full view scan of an inbox file of 100,000 messages that
// reads the summary fields only, a FindByUidl that finds nothing, and beside them the
// time `cat` needs to read the same file (the physical floor).
#include "bench_inbox.h"

#include "app/global_names.h"
#include "storage/inbox_file.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/resource.h>

namespace {

void BM_ViewScanSummaries(benchmark::State& state)
{
    PrepareBenchInbox();
    TInboxFile inbox(kBenchAccount);
    TMessageRecord m;
    std::int64_t listed = 0;
    for (auto _ : state) {
        inbox.ResetView();
        while (!inbox.AtEnd()) {
            inbox.ReadNextSelected(m, 0);
            ++listed;
            inbox.GoToNext();
        }
        inbox.EndScan();
        benchmark::DoNotOptimize(m.Flags);
    }
    state.SetItemsProcessed(listed);
    state.SetBytesProcessed(state.iterations() * inbox.Stream.SeekEnd());
    state.counters["records"] = static_cast<double>(listed / state.iterations());
}
BENCHMARK(BM_ViewScanSummaries)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FindByUidlMiss(benchmark::State& state)
{
    PrepareBenchInbox();
    TInboxFile inbox(kBenchAccount);
    for (auto _ : state)
        benchmark::DoNotOptimize(inbox.FindByUidl("no-such-uidl"));
}
BENCHMARK(BM_FindByUidlMiss)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CatFloor(benchmark::State& state)
{
    PrepareBenchInbox();
    const std::string command = "cat '" + InboxFilePath(kBenchAccount) + "' > /dev/null";
    rusage before{};
    getrusage(RUSAGE_CHILDREN, &before);
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("cat failed");
    }
    rusage after{};
    getrusage(RUSAGE_CHILDREN, &after);
    // The CPU column is this process's; cat's own time is the children's.
    auto ms = [](const timeval& t) { return t.tv_sec * 1000.0 + t.tv_usec / 1000.0; };
    double childMs = ms(after.ru_utime) + ms(after.ru_stime) - ms(before.ru_utime) - ms(before.ru_stime);
    state.counters["cat_cpu_ms"] = childMs / static_cast<double>(state.iterations());
    state.SetBytesProcessed(state.iterations()
                            * static_cast<std::int64_t>(std::filesystem::file_size(InboxFilePath(kBenchAccount))));
}
BENCHMARK(BM_CatFloor)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
