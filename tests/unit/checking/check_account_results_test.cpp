/*
 * Tests TCheckAccountResults, which gathers counters, filter hit counts and sets of sounds and
 * programs from checks: NoFailure reads four of the counters, += merges one result into another
 * and Clear resets all of it. Loops over pointers to members put every counter field through the
 * same checks.
 */
#include "checking/check_account_results.h"

#include <gtest/gtest.h>

TEST(CheckAccountResults, NoFailureWatchesTheFourFailureCounters)
{
    EXPECT_TRUE(TCheckAccountResults().NoFailure());
    std::int32_t TCheckAccountResults::*failures[] = {
        &TCheckAccountResults::ConnectFailed, &TCheckAccountResults::LoginFailed,
        &TCheckAccountResults::ErrorCount, &TCheckAccountResults::Cancelled};
    // Setting any one of the four failure counters to 1 is enough to make NoFailure false.
    for (auto field : failures) {
        TCheckAccountResults r;
        r.*field = 1;
        EXPECT_FALSE(r.NoFailure());
    }
    TCheckAccountResults busy;
    busy.NewCount = 3;
    busy.KilledCount = 2;
    // New and killed messages are not failures.
    EXPECT_TRUE(busy.NoFailure());
}

TEST(CheckAccountResults, AddingSumsCountersListsAndHits)
{
    TCheckAccountResults a;
    TCheckAccountResults b;
    int n = 1;
    std::int32_t TCheckAccountResults::*counters[] = {
        &TCheckAccountResults::ConnectFailed,      &TCheckAccountResults::LoginFailed,
        &TCheckAccountResults::ErrorCount,         &TCheckAccountResults::Cancelled,
        &TCheckAccountResults::ServerMessageCount, &TCheckAccountResults::NewCount,
        &TCheckAccountResults::KilledCount,        &TCheckAccountResults::NewSuspiciousCount,
        &TCheckAccountResults::NewSpamCount,       &TCheckAccountResults::AutoKilledCount,
        &TCheckAccountResults::NewFromFriendsCount, &TCheckAccountResults::ComplaintsSentCount,
        &TCheckAccountResults::ErrorMessagesSentCount, &TCheckAccountResults::ForwardedCount};
    // The nth counter gets n in a and 100 n in b, so after += each must hold 101 n; the third,
    // ErrorCount, gives 3 + 300 = 303.
    for (auto field : counters) {
        a.*field = n;
        b.*field = 100 * n;
        ++n;
    }
    for (int i = 0; i < 3; ++i) {
        a.AddFilterHit(7);
        b.AddFilterHit(7);
    }
    b.AddFilterHit(2);
    a.AddSoundFile("/snd/NEW.WAV");
    b.AddSoundFile("/snd/NEW.WAV");
    b.AddSoundFile("/snd/SPAM.WAV");
    b.AddProgram("HTTP://MAIL.EXAMPLE.COM");

    a += b;
    n = 1;
    for (auto field : counters) {
        EXPECT_EQ(a.*field, 101 * n);
        ++n;
    }
    // FilterHits counts hits per filter id: three hits on filter 7 on each side give 6, and filter
    // 2, hit only in b, gives 1.
    EXPECT_EQ(a.FilterHits.at(7), 6u);
    EXPECT_EQ(a.FilterHits.at(2), 1u);
    EXPECT_EQ(a.FilterHits.size(), 2u);
    // Sound and program sets merge as a union, the shared NEW.WAV appearing once.
    EXPECT_EQ(a.SoundFiles, (std::set<std::string>{"/snd/NEW.WAV", "/snd/SPAM.WAV"}));
    EXPECT_EQ(a.ProgramsToRun, (std::set<std::string>{"HTTP://MAIL.EXAMPLE.COM"}));

    a.Clear();
    for (auto field : counters)
        EXPECT_EQ(a.*field, 0);
    EXPECT_TRUE(a.SoundFiles.empty());
    EXPECT_TRUE(a.ProgramsToRun.empty());
    EXPECT_TRUE(a.FilterHits.empty());
}

TEST(CheckAccountResults, SoundsAndProgramsAreSortedWithoutDuplicates)
{
    TCheckAccountResults r;
    for (const char* name : {"/S/B.WAV", "/S/A.WAV", "/S/B.WAV"})
        r.AddSoundFile(name);
    for (const char* name : {"/USR/BIN/Z", "/USR/BIN/Z", "/USR/BIN/M"})
        r.AddProgram(name);
    EXPECT_EQ(r.SoundFiles, (std::set<std::string>{"/S/A.WAV", "/S/B.WAV"}));
    EXPECT_EQ(r.ProgramsToRun, (std::set<std::string>{"/USR/BIN/M", "/USR/BIN/Z"}));
}
