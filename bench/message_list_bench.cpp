// The main window's message list over an inbox of 100,000 messages (about 70,000 in the
// inbox folder), offscreen, with the window the program shows. Each figure is the
// median of five runs:
// - from selecting the account's inbox to its first painted rows (sorted by date), coming
//   from the account's folder list;
// - the same after 刷新, which lists every record again from the file (as the first
//   selection after the start);
// - the first sort by each text column after such a fill, which reads every row's texts;
// - sorts again by subject and by date (the texts read);
// - scrolling page by page from the top to the bottom: the longest single step, each a
//   scroll and a paint (what holds the event loop at once);
// - the memory the listed rows take, every text read: anonymous memory and the heap in
//   use above the window showing the account's folder list before anything was listed;
// - the first selection of the inbox after the window opened, at once and a second later.
#include "bench_inbox.h"

#include "app/settings.h"
#include "storage/accounts_file.h"
#include "ui/main/account_tree.h"
#include "ui/main/main_actions.h"
#include "ui/main/main_window.h"
#include "ui/main/message_list_model.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QScrollBar>
#include <QTreeView>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <malloc.h>
#include <memory>
#include <string>
#include <thread>

namespace {

double AnonymousMegabytes()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("RssAnon:", 0) == 0)
            return std::stod(line.substr(8)) / 1024.0;
    return 0;
}

double HeapMegabytes()
{
    const struct mallinfo2 info = mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
}

// The window showing the account's folder list before any message was listed: what the
// rows' memory is measured above (a fill keeps its rows while the folder list shows).
double EmptyAnonymous = 0, EmptyHeap = 0;

void TakeEmptyWindowMemory()
{
    malloc_trim(0);
    EmptyAnonymous = AnonymousMegabytes();
    EmptyHeap = HeapMegabytes();
}

// Made by the first benchmark, destroyed before the application.
std::unique_ptr<TfrmMain> window;

TfrmMain& Window()
{
    if (!window) {
        PrepareBenchInbox();
        {
            // Adding an account clears its data: add it before the inbox is built.
            TAccountsFile accounts;
            if (!accounts.AccountExists(kBenchAccount)) {
                TAccountRecord account;
                account.AccountName = "Bench";
                accounts.AddAccount(account);
            }
        }
        PrepareBenchInbox();
        // The window starts on the folder list: nothing listed yet.
        TSettings().SetShowFolderOnStartup(0);
        window = std::make_unique<TfrmMain>();
        window->resize(1200, 800);
        window->show();
        QApplication::processEvents();
        TakeEmptyWindowMemory();
    }
    return *window;
}

QTreeView& List(TfrmMain& window)
{
    return *window.findChild<QTreeView*>("lvwMessageView");
}

void SelectNode(TfrmMain& window, int index)
{
    window.findChild<TAccountTree*>("tvwAccountView")->SelectNodeIndex(index);
}

// The inbox sorted by date, listed again from the file (刷新): a fresh fill, no text read.
void FillSortedByDate(TfrmMain& window)
{
    window.Actions().SortColumn[kDateColumn]->trigger();
    SelectNode(window, 13);
    window.Actions().ViewRefresh->trigger();
    QApplication::processEvents();
}

void BM_SelectInboxToFirstPaintedRows(benchmark::State& state)
{
    TfrmMain& window = Window();
    window.Actions().SortColumn[kDateColumn]->trigger();
    for (auto _ : state) {
        state.PauseTiming();
        SelectNode(window, 12);
        QApplication::processEvents();
        state.ResumeTiming();
        SelectNode(window, 13);
        benchmark::DoNotOptimize(List(window).viewport()->grab());
    }
    state.counters["rows"] = window.MessageModel().rowCount();
}
BENCHMARK(BM_SelectInboxToFirstPaintedRows)
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(5)->DisplayAggregatesOnly(true);

// 刷新 of the inbox shown: every record scanned and listed again, as the first selection
// after the start does.
void BM_RefreshInboxToFirstPaintedRows(benchmark::State& state)
{
    TfrmMain& window = Window();
    window.Actions().SortColumn[kDateColumn]->trigger();
    SelectNode(window, 13);
    for (auto _ : state) {
        window.Actions().ViewRefresh->trigger();
        benchmark::DoNotOptimize(List(window).viewport()->grab());
    }
    state.counters["rows"] = window.MessageModel().rowCount();
}
BENCHMARK(BM_RefreshInboxToFirstPaintedRows)
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(5)->DisplayAggregatesOnly(true);

// The first sort by a text column after a fill also reads every row's texts.
void FirstSortAfterAFill(benchmark::State& state, int column)
{
    TfrmMain& window = Window();
    for (auto _ : state) {
        state.PauseTiming();
        FillSortedByDate(window);
        state.ResumeTiming();
        window.Actions().SortColumn[column]->trigger();
        benchmark::DoNotOptimize(List(window).viewport()->grab());
    }
    state.counters["rows"] = window.MessageModel().rowCount();
}
void BM_FirstSortBySenderAfterAFill(benchmark::State& state) { FirstSortAfterAFill(state, kSenderColumn); }
void BM_FirstSortBySubjectAfterAFill(benchmark::State& state) { FirstSortAfterAFill(state, kSubjectColumn); }
void BM_FirstSortByReasonAfterAFill(benchmark::State& state) { FirstSortAfterAFill(state, kReasonColumn); }
BENCHMARK(BM_FirstSortBySenderAfterAFill)
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(5)->DisplayAggregatesOnly(true);
BENCHMARK(BM_FirstSortBySubjectAfterAFill)
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(5)->DisplayAggregatesOnly(true);
BENCHMARK(BM_FirstSortByReasonAfterAFill)
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(5)->DisplayAggregatesOnly(true);

void SortBenchmark(benchmark::State& state, int column)
{
    TfrmMain& window = Window();
    SelectNode(window, 13);
    TMainActions& actions = window.Actions();
    actions.SortColumn[column]->trigger();
    bool ascending = false;
    for (auto _ : state) {
        (ascending ? actions.SortAscending : actions.SortDescending)->trigger();
        ascending = !ascending;
    }
    state.counters["rows"] = window.MessageModel().rowCount();
}
void BM_SortBySubject(benchmark::State& state) { SortBenchmark(state, kSubjectColumn); }
void BM_SortByDate(benchmark::State& state) { SortBenchmark(state, kDateColumn); }
BENCHMARK(BM_SortBySubject)
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(5)->DisplayAggregatesOnly(true);
BENCHMARK(BM_SortByDate)
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(5)->DisplayAggregatesOnly(true);

double ThreadCpuSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Page by page from a fresh fill's top to its bottom; the time is the longest step.
void BM_ScrollTopToBottomLongestStep(benchmark::State& state)
{
    TfrmMain& window = Window();
    QTreeView& list = List(window);
    int steps = 0;
    double longestCpu = 0;
    for (auto _ : state) {
        state.PauseTiming();
        FillSortedByDate(window);
        list.viewport()->repaint();
        QScrollBar* bar = list.verticalScrollBar();
        double longest = 0;
        steps = 0;
        for (int value = 0; value < bar->maximum();) {
            value = std::min(value + bar->pageStep(), bar->maximum());
            const auto start = std::chrono::steady_clock::now();
            const double cpuStart = ThreadCpuSeconds();
            bar->setValue(value);
            list.viewport()->repaint();
            const std::chrono::duration<double> step = std::chrono::steady_clock::now() - start;
            longest = std::max(longest, step.count());
            longestCpu = std::max(longestCpu, ThreadCpuSeconds() - cpuStart);
            ++steps;
        }
        state.SetIterationTime(longest);
        state.ResumeTiming();
    }
    state.counters["steps"] = steps;
    // The window thread's own time of the longest step, over every run: on a loaded machine
    // the wall time also holds the other processes' turns.
    state.counters["longest_step_cpu_ms"] = longestCpu * 1000;
}
BENCHMARK(BM_ScrollTopToBottomLongestStep)
    ->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1)->Repetitions(5)->DisplayAggregatesOnly(true);

// Not a time: the memory of the listed rows, every text read (sorted by each text column),
// above the window before its first fill.
void BM_MemoryOfTheListedRows(benchmark::State& state)
{
    TfrmMain& window = Window();
    double anonymous = 0, heap = 0;
    for (auto _ : state) {
        FillSortedByDate(window);
        for (int column : {kSenderColumn, kSubjectColumn, kReasonColumn})
            window.Actions().SortColumn[column]->trigger();
        List(window).viewport()->repaint();
        malloc_trim(0);
        anonymous = AnonymousMegabytes() - EmptyAnonymous;
        heap = HeapMegabytes() - EmptyHeap;
    }
    state.counters["rows"] = window.MessageModel().rowCount();
    state.counters["anon_MB_above_empty"] = anonymous;
    state.counters["heap_MB_above_empty"] = heap;
}
BENCHMARK(BM_MemoryOfTheListedRows)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->DisplayAggregatesOnly(true);

// The first selection of the inbox after the window opened, which scans every record
// through a fresh mapping of the file: at once, and a second after the window showed, by
// when the file's pages were mapped on another thread.
void BM_FirstSelectionAfterTheWindowOpened(benchmark::State& state)
{
    Window();
    for (auto _ : state) {
        state.PauseTiming();
        window.reset();
        window = std::make_unique<TfrmMain>();
        window->resize(1200, 800);
        window->show();
        window->Actions().SortColumn[kDateColumn]->trigger();
        QApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(state.range(0)));
        state.ResumeTiming();
        SelectNode(*window, 13);
        benchmark::DoNotOptimize(List(*window).viewport()->grab());
    }
    state.counters["rows"] = window->MessageModel().rowCount();
}
BENCHMARK(BM_FirstSelectionAfterTheWindowOpened)
    ->Arg(0)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(5)
    ->DisplayAggregatesOnly(true);

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    window.reset();
    return 0;
}
