/*
 * Counts what one check thread did and adds results together field by field. Counters are summed,
 * the sound and program sets are joined, and filter hits are added per filter id.
 */
#include "checking/check_account_results.h"

bool TCheckAccountResults::NoFailure() const
{
    // Only the four failure counters matter; a run that finds no mail still counts as without
    // failure.
    return ConnectFailed == 0 && LoginFailed == 0 && ErrorCount == 0 && Cancelled == 0;
}

void TCheckAccountResults::AddFilterHit(std::int32_t filterId)
{
    // operator[] first inserts the id with zero, so the first hit of a filter gives 1.
    ++FilterHits[filterId];
}

void TCheckAccountResults::AddSoundFile(const std::string& name)
{
    SoundFiles.insert(name);
}

void TCheckAccountResults::AddProgram(const std::string& name)
{
    ProgramsToRun.insert(name);
}

TCheckAccountResults& TCheckAccountResults::operator+=(const TCheckAccountResults& other)
{
    ConnectFailed += other.ConnectFailed;
    LoginFailed += other.LoginFailed;
    ErrorCount += other.ErrorCount;
    Cancelled += other.Cancelled;
    ServerMessageCount += other.ServerMessageCount;
    NewCount += other.NewCount;
    KilledCount += other.KilledCount;
    NewSuspiciousCount += other.NewSuspiciousCount;
    NewSpamCount += other.NewSpamCount;
    AutoKilledCount += other.AutoKilledCount;
    NewFromFriendsCount += other.NewFromFriendsCount;
    ComplaintsSentCount += other.ComplaintsSentCount;
    ErrorMessagesSentCount += other.ErrorMessagesSentCount;
    ForwardedCount += other.ForwardedCount;
    SoundFiles.insert(other.SoundFiles.begin(), other.SoundFiles.end());
    ProgramsToRun.insert(other.ProgramsToRun.begin(), other.ProgramsToRun.end());
    // An id missing here starts at zero; e.g. here {7:2} plus other {7:1, 9:4} gives {7:3, 9:4}.
    for (const auto& [id, hits] : other.FilterHits)
        FilterHits[id] += hits;
    return *this;
}

void TCheckAccountResults::Clear()
{
    *this = TCheckAccountResults();
}
