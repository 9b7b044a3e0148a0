#pragma once
#include "checking/check_account_paras.h"
#include "checking/check_account_results.h"

#include <string>
#include <vector>

// What a batch of requests is about: the first request with forwards or complaints
// decides; else clearing when any request clears the server inbox, killing when any
// has kills, else checking (also for a check of all accounts, which has no requests).
TCheckRequestKind BatchKind(const std::vector<TCheckAccountParas>& requests);

// The status bar's text while a batch of that kind starts.
std::string BatchStartText(TCheckRequestKind kind);

// The status bar's summary of an ended batch. startTime is when it started, in the
// system's short time format; a send batch (forwards or complaints) tells when it
// operated and says nothing about new mail.
std::string BatchSummary(const TCheckAccountResults& results, bool sendBatch, const std::string& startTime);
