/*
 * Works out a batch's kind and builds the status bar's texts for it from named texts, filling
 * counts and the start time in with FormatText.
 */
#include "checking/batch_texts.h"

#include "app/string_table.h"

// In the first loop, requests are taken in order and the first with forwards or complaints decides
// at once. So a complaints request placed before a forwarding one gives Complaints. An empty list
// falls through both loops to Checking.
TCheckRequestKind BatchKind(const std::vector<TCheckAccountParas>& requests)
{
    for (const TCheckAccountParas& request : requests) {
        if (request.HasForwards())
            return TCheckRequestKind::Forwarding;
        if (request.HasComplaints())
            return TCheckRequestKind::Complaints;
    }
    bool kills = false;
    for (const TCheckAccountParas& request : requests) {
        if (request.ClearServerInbox)
            return TCheckRequestKind::Clearing;
        kills = kills || request.HasKills();
    }
    return kills ? TCheckRequestKind::Killing : TCheckRequestKind::Checking;
}

std::string BatchStartText(TCheckRequestKind kind)
{
    // Indexed by the kind's integer value, so this order must follow the enumerators' order.
    static const char* const kNames[] = {"BatchStartForwarding", "BatchStartComplaints", "BatchStartClearing",
                                         "BatchStartKilling", "BatchStartChecking"};
    return LoadNamedText(kNames[static_cast<int>(kind)]);
}

std::string BatchSummary(const TCheckAccountResults& results, bool sendBatch, const std::string& startTime)
{
    auto count = [](const char* name, std::int32_t n) { return FormatText(LoadNamedText(name), {std::to_string(n)}); };
    std::string text = FormatText(LoadNamedText(sendBatch ? "BatchLastOperationTime" : "BatchLastCheckTime"),
                                  {startTime});
    // A cancelled batch reports only the cancellation, even when it also failed.
    if (results.Cancelled > 0)
        text += LoadNamedText("BatchCancelled");
    else if (!results.NoFailure())
        text += LoadNamedText("BatchFailed");
    if (results.NewCount > 0)
        text += count("BatchNewMail", results.NewCount);
    else if (!sendBatch)
        text += LoadNamedText("BatchNoNewMail");
    if (results.KilledCount > 0)
        text += count("BatchKilled", results.KilledCount);
    // Complaints and error messages are reported together as one sent count.
    const std::int32_t sent = results.ComplaintsSentCount + results.ErrorMessagesSentCount;
    if (sent > 0)
        text += count("BatchSent", sent);
    if (results.ForwardedCount > 0)
        text += count("BatchForwarded", results.ForwardedCount);
    return text;
}
