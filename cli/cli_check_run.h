#pragma once
#include "checking/check_account_paras.h"

#include <cstdint>
#include <vector>

// Both run the requests through the check scheduler the way the main window hands them
// over: accounts in parallel up to MaxCheckingThreadCount, status and log lines printed
// as TCliCheckHost prints them, each batch's summary as =<TAB>TEXT. The first Ctrl-C
// stops the work at the threads' next check points; a second one also cuts short every
// wait for a server. They need the home locked and make their own QCoreApplication.

// One batch of requests. Returns kExitOk when every request ended without failure.
int RunCheckRequests(const std::vector<TCheckAccountParas>& requests);

// The main window's check of all accounts: every active account. Returns kExitOk when
// every account ended without failure.
int RunCheckAll();

// Checks the accounts on the schedule of the settings and of each account, as the main
// window's minute tick does, until Ctrl-C. Returns kExitOk when every batch ended
// without failure; kExitFailed at once when nothing is scheduled.
int WatchAccounts(const std::vector<std::int32_t>& accountIds);
