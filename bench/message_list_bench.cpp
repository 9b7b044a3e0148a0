// The main window's message list over an inbox of 100,000 messages (about 70,000 in the
// inbox folder): the time from selecting the account's inbox to the first painted rows,
// the time of one sort by subject (text) and by date, and of the first sort by subject
// after a fill, which reads the rows' texts. Offscreen, with the window
// the program shows.
#include "bench_inbox.h"

#include "storage/accounts_file.h"
#include "ui/main/account_tree.h"
#include "ui/main/main_actions.h"
#include "ui/main/main_window.h"
#include "ui/main/message_list_model.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTreeView>

#include <cstdlib>
#include <memory>

namespace {

TfrmMain& Window()
{
    static std::unique_ptr<TfrmMain> window;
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
        window = std::make_unique<TfrmMain>();
        window->resize(1200, 800);
        window->show();
        QApplication::processEvents();
    }
    return *window;
}

void SelectNode(TfrmMain& window, int index)
{
    window.findChild<TAccountTree*>("tvwAccountView")->SelectNodeIndex(index);
}

void BM_SelectInboxToFirstPaintedRows(benchmark::State& state)
{
    TfrmMain& window = Window();
    auto* list = window.findChild<QTreeView*>("lvwMessageView");
    for (auto _ : state) {
        state.PauseTiming();
        SelectNode(window, 12); // the account node: the folder list
        QApplication::processEvents();
        state.ResumeTiming();
        SelectNode(window, 13); // its inbox
        benchmark::DoNotOptimize(list->viewport()->grab());
    }
    state.counters["rows"] = window.MessageModel().rowCount();
}
BENCHMARK(BM_SelectInboxToFirstPaintedRows)->Unit(benchmark::kMillisecond)->UseRealTime();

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

void BM_SortBySubject(benchmark::State& state)
{
    SortBenchmark(state, kSubjectColumn);
}
BENCHMARK(BM_SortBySubject)->Unit(benchmark::kMillisecond)->UseRealTime();

// The first sort by a text column after a fill also reads every row's texts.
void BM_FirstSortBySubjectAfterAFill(benchmark::State& state)
{
    TfrmMain& window = Window();
    TMainActions& actions = window.Actions();
    for (auto _ : state) {
        state.PauseTiming();
        actions.SortColumn[kDateColumn]->trigger();
        SelectNode(window, 12);
        SelectNode(window, 13);
        state.ResumeTiming();
        actions.SortColumn[kSubjectColumn]->trigger();
    }
    state.counters["rows"] = window.MessageModel().rowCount();
}
BENCHMARK(BM_FirstSortBySubjectAfterAFill)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SortByDate(benchmark::State& state)
{
    SortBenchmark(state, kDateColumn);
}
BENCHMARK(BM_SortByDate)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
