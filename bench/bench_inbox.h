#pragma once
#include <cstdint>

// The benchmarks' inbox: 100,000 realistic messages in account 1's inbox file of a home
// in QUORVIX_BENCH_HOME (default: ./inbox-bench-home), built on first use and reused by
// later runs. Sets that home as the program's; each call checks the file again.
constexpr int kBenchMessageCount = 100000;
constexpr std::int32_t kBenchAccount = 1;
void PrepareBenchInbox();
