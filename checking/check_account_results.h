#pragma once
#include <cstdint>
#include <map>
#include <set>
#include <string>

// What one check thread did; the scheduler adds the results of a batch together.
struct TCheckAccountResults {
    std::int32_t ConnectFailed = 0; // 1 when the POP3 connection could not be made
    std::int32_t LoginFailed = 0;   // 1 when the POP3 login was refused
    std::int32_t ErrorCount = 0;    // failed steps
    std::int32_t Cancelled = 0;     // 1 when the user stopped the session
    std::int32_t ServerMessageCount = 0;
    std::int32_t NewCount = 0;
    std::int32_t KilledCount = 0;
    std::int32_t NewSuspiciousCount = 0;
    std::int32_t NewSpamCount = 0; // including those whose kill failed
    std::int32_t AutoKilledCount = 0;
    std::int32_t NewFromFriendsCount = 0;
    std::int32_t ComplaintsSentCount = 0;
    std::int32_t ErrorMessagesSentCount = 0;
    std::int32_t ForwardedCount = 0;
    // Sorted, without duplicates. Names are paths and addresses, kept as written and
    // compared as the platform compares paths.
    std::set<std::string> SoundFiles;
    std::set<std::string> ProgramsToRun;
    std::map<std::int32_t, std::uint32_t> FilterHits; // filter id -> hit count

    bool NoFailure() const;
    void AddFilterHit(std::int32_t filterId);
    void AddSoundFile(const std::string& name);
    void AddProgram(const std::string& name);
    TCheckAccountResults& operator+=(const TCheckAccountResults& other);
    void Clear();
};
