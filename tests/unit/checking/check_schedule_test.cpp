/*
 * Tests TCheckSchedule, which decides on each minute tick which accounts are due for a check.
 * LoadSettings takes a suspend flag and the default times: interval on, interval minutes, times of
 * day on, and the list of times. SetAccount adds or updates one account, which follows the default
 * times unless it has its own settings. Tick counts the intervals down and matches the times of
 * day, returning the due ids in ascending order; NextCheck predicts the next due minute without
 * ticking.
 */
#include "checking/check_schedule.h"
#include "storage/account_record.h"

#include <gtest/gtest.h>

namespace {

TDateTime TimeOfDay(int hour, int minute)
{
    TDateTime time = 0;
    // If the time cannot be encoded the result stays 0.
    TryEncodeTime(hour, minute, 0, 0, time);
    return time;
}

TAccountRecord Account(std::int32_t id, bool own = false, bool timeCheck = false, int interval = 10,
                       bool atTime = false, TDateTime time = 0)
{
    TAccountRecord account;
    account.Id = id;
    account.OwnCheckingSettings = own;
    account.TimeCheck = timeCheck;
    account.IntervalMinutes = static_cast<std::int16_t>(interval);
    account.CheckAtSpecifiedTime = atTime;
    account.SpecifiedTime = time;
    return account;
}

// The ticks (1-based) at which the accounts were due, starting at 12:00 and one minute
// apart.
std::vector<std::pair<int, std::vector<std::int32_t>>> Ticks(TCheckSchedule& schedule, int ticks)
{
    std::vector<std::pair<int, std::vector<std::int32_t>>> due;
    for (int tick = 1; tick <= ticks; ++tick) {
        // Tick n is 12:n, so tick 1 is 12:01, and each call of this helper starts again from
        // 12:01.
        const int minute = 12 * 60 + tick;
        auto ids = schedule.Tick(minute / 60, minute % 60);
        if (!ids.empty())
            due.emplace_back(tick, ids);
    }
    return due;
}

using TDue = std::vector<std::pair<int, std::vector<std::int32_t>>>;

} // namespace

TEST(CheckSchedule, IntervalMakesDefaultAccountsDueEveryNthTick)
{
    TCheckSchedule schedule;
    // A 10-minute countdown that starts full runs out at ticks 10 and 20; both accounts follow the
    // default and fall due together.
    schedule.LoadSettings(false, {true, 10, false, {}});
    schedule.SetAccount(Account(1));
    schedule.SetAccount(Account(2));
    EXPECT_TRUE(schedule.Exists());
    EXPECT_EQ(Ticks(schedule, 25), (TDue{{10, {1, 2}}, {20, {1, 2}}}));
}

TEST(CheckSchedule, SpecifiedTimesAndOwnSchedules)
{
    // Default accounts at 12:03 and 12:05 (the interval is off); account 2 every 4
    // minutes; account 3 at its own 12:06; account 4 has its own settings and neither.
    TCheckSchedule schedule;
    schedule.LoadSettings(false, {false, 10, true, {TimeOfDay(12, 3), TimeOfDay(12, 5)}});
    schedule.SetAccount(Account(1));
    // Own settings, timed check on, every 4 minutes: due at ticks 4 and 8. Account 3 has its timed
    // check off, yet its own time of 12:06 still applies.
    schedule.SetAccount(Account(2, true, true, 4));
    schedule.SetAccount(Account(3, true, false, 10, true, TimeOfDay(12, 6)));
    schedule.SetAccount(Account(4, true));
    EXPECT_EQ(Ticks(schedule, 8), (TDue{{3, {1}}, {4, {2}}, {5, {1}}, {6, {3}}, {8, {2}}}));
}

TEST(CheckSchedule, TimesOutOfOrderStopTheScan)
{
    // 12:05 comes after 12:20 in the list: the scan stops at 12:20, later than now.
    TCheckSchedule schedule;
    schedule.LoadSettings(false, {false, 10, true, {TimeOfDay(12, 20), TimeOfDay(12, 5)}});
    schedule.SetAccount(Account(1));
    EXPECT_EQ(Ticks(schedule, 8), TDue{});
}

TEST(CheckSchedule, NothingScheduled)
{
    const struct {
        const char* Name;
        bool Suspend;
        TCheckSchedule::TTimes Times;
        TAccountRecord Account;
    } cases[] = {
        {"suspended", true, {true, 1, false, {}}, Account(1)},
        {"no interval, no times", false, {false, 1, true, {}}, Account(1)},
        {"own settings without a schedule", false, {true, 1, false, {}}, Account(1, true)},
        // A zero interval must not make a check due at every tick.
        {"own zero interval, timed check off", false, {false, 0, false, {}}, Account(1, true, false, 0, true,
                                                                                     TimeOfDay(23, 59))},
    };
    // The zero-interval row puts its own time at 23:59, outside the five ticks, so only the
    // interval could make it due.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TCheckSchedule schedule;
        schedule.LoadSettings(c.Suspend, c.Times);
        schedule.SetAccount(c.Account);
        EXPECT_EQ(Ticks(schedule, 5), TDue{});
    }
}

TEST(CheckSchedule, ChangedIntervalStartsTheCountdownAgain)
{
    TCheckSchedule schedule;
    schedule.LoadSettings(false, {true, 3, false, {}});
    schedule.SetAccount(Account(1));
    schedule.SetAccount(Account(2, true, true, 3));
    Ticks(schedule, 2);
    // After two ticks of a 3-minute countdown, new values of 5 minutes for the default and for
    // account 2 refill both countdowns, so they fall due at tick 5 of the next run instead of tick
    // 1.
    schedule.LoadSettings(false, {true, 5, false, {}});
    schedule.SetAccount(Account(2, true, true, 5));
    EXPECT_EQ(Ticks(schedule, 5), (TDue{{5, {1, 2}}}));
    // The same values again leave the countdowns running.
    Ticks(schedule, 2);
    // Two ticks ran on the 5-minute countdowns; reloading equal values keeps the 3 that remain, so
    // both fall due at tick 3.
    schedule.LoadSettings(false, {true, 5, false, {}});
    schedule.SetAccount(Account(2, true, true, 5));
    EXPECT_EQ(Ticks(schedule, 3), (TDue{{3, {1, 2}}}));
}

TEST(CheckSchedule, TickWhileNotReady)
{
    // Every 3 minutes, and at 12:04; a dialog is open during ticks 3 to 5 (12:03-12:05).
    // The countdown that ran out at 12:03 is due at 12:06, the first ready tick; 12:04 is
    // missed. The own countdown of account 2 (every 2 minutes) behaves the same.
    TCheckSchedule schedule;
    schedule.LoadSettings(false, {true, 3, true, {TimeOfDay(12, 4)}});
    schedule.SetAccount(Account(1));
    schedule.SetAccount(Account(2, true, true, 2));
    TDue due;
    for (int tick = 1; tick <= 9; ++tick) {
        const bool ready = tick < 3 || tick > 5;
        // The third argument says whether a check may start now; ticks 3 to 5 pass false. A
        // countdown restarts from the tick at which it fires: account 1, late at 6, is next due at
        // 9, and account 2 at 6 and then 8.
        auto ids = schedule.Tick(12, tick, ready);
        if (!ids.empty())
            due.emplace_back(tick, ids);
    }
    EXPECT_EQ(due, (TDue{{2, {2}}, {6, {1, 2}}, {8, {2}}, {9, {1}}}));
}

TEST(CheckSchedule, RemovedAccountIsNeverDue)
{
    TCheckSchedule schedule;
    schedule.LoadSettings(false, {true, 2, false, {}});
    schedule.SetAccount(Account(1));
    schedule.SetAccount(Account(2));
    schedule.RemoveAccount(1);
    // Account 1 is gone before the first tick, so only account 2 falls due on its 2-minute
    // countdown.
    EXPECT_EQ(Ticks(schedule, 2), (TDue{{2, {2}}}));
    schedule.RemoveAccount(2);
    // Exists turns false once the last account is removed.
    EXPECT_FALSE(schedule.Exists());
}

TEST(CheckSchedule, RestartGivesFullIntervals)
{
    TCheckSchedule schedule;
    schedule.LoadSettings(false, {true, 3, false, {}});
    schedule.SetAccount(Account(1));
    schedule.SetAccount(Account(2, true, true, 4));
    Ticks(schedule, 2);
    // Restart refills every countdown with its full interval, so the two ticks already spent do
    // not count: the accounts fall due 3 and 4 ticks after it.
    schedule.Restart();
    EXPECT_EQ(Ticks(schedule, 4), (TDue{{3, {1}}, {4, {2}}}));
}

// NextCheck gives the minute of the day of the next due check and whether it falls tomorrow, or
// nothing when nothing is scheduled. Past midnight the minute wraps: 23:45 plus 30 gives 15 with
// the tomorrow flag. A time equal to now counts as passed, and the sooner of interval and time
// wins. Own schedules count, and the default one only while some account follows it.
TEST(CheckSchedule, NextCheck)
{
    using TNext = std::optional<TCheckSchedule::TNextCheck>;
    const struct {
        const char* Name;
        TCheckSchedule::TTimes Times;
        std::vector<TAccountRecord> Accounts;
        int Hour, Minute; // seen right after loading, the countdowns full
        TNext Expected;
    } cases[] = {
        {"interval", {true, 10, false, {}}, {Account(1)}, 12, 0, TNext{{12 * 60 + 10, false}}},
        {"interval past midnight", {true, 30, false, {}}, {Account(1)}, 23, 45, TNext{{15, true}}},
        {"next time of day", {false, 10, true, {TimeOfDay(8, 0), TimeOfDay(13, 0)}}, {Account(1)}, 12, 0,
         TNext{{13 * 60, false}}},
        {"a time equal to now is passed", {false, 10, true, {TimeOfDay(12, 0), TimeOfDay(13, 0)}}, {Account(1)}, 12,
         0, TNext{{13 * 60, false}}},
        {"times all passed: the first tomorrow", {false, 10, true, {TimeOfDay(8, 0), TimeOfDay(9, 0)}},
         {Account(1)}, 12, 0, TNext{{8 * 60, true}}},
        {"the sooner of interval and time", {true, 60, true, {TimeOfDay(12, 20)}}, {Account(1)}, 12, 0,
         TNext{{12 * 60 + 20, false}}},
        {"today wins over an earlier time tomorrow", {true, 30, true, {TimeOfDay(1, 0)}}, {Account(1)}, 23, 0,
         TNext{{23 * 60 + 30, false}}},
        {"both tomorrow: the earlier", {true, 120, true, {TimeOfDay(0, 30)}}, {Account(1)}, 23, 0,
         TNext{{30, true}}},
        {"own schedule sooner than the default",
         {true, 10, false, {}},
         {Account(1), Account(2, true, false, 10, true, TimeOfDay(12, 5))},
         12,
         0,
         TNext{{12 * 60 + 5, false}}},
        {"own settings without a schedule do not count",
         {true, 10, false, {}},
         {Account(1), Account(2, true)},
         12,
         0,
         TNext{{12 * 60 + 10, false}}},
        {"no default account: the default schedule does not count",
         {true, 5, false, {}},
         {Account(2, true, true, 20)},
         12,
         0,
         TNext{{12 * 60 + 20, false}}},
        {"nothing scheduled", {false, 10, false, {}}, {Account(1)}, 12, 0, TNext{}},
        {"no accounts", {true, 10, false, {}}, {}, 12, 0, TNext{}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TCheckSchedule schedule;
        schedule.LoadSettings(false, c.Times);
        for (const TAccountRecord& account : c.Accounts)
            schedule.SetAccount(account);
        EXPECT_EQ(schedule.NextCheck(c.Hour, c.Minute), c.Expected);
    }
    TCheckSchedule suspended;
    suspended.LoadSettings(true, {true, 10, false, {}});
    suspended.SetAccount(Account(1));
    // Suspension empties NextCheck too.
    EXPECT_EQ(suspended.NextCheck(12, 0), TNext{});
}

TEST(CheckSchedule, StartupAccounts)
{
    TCheckSchedule schedule;
    schedule.LoadSettings(false, {true, 10, false, {}});
    TAccountRecord own = Account(3, true);
    own.CheckOnStartup = true;
    TAccountRecord ownNot = Account(4, true);
    ownNot.CheckOnStartup = false;
    for (const TAccountRecord& account : {Account(2), own, ownNot, Account(1)})
        schedule.SetAccount(account);
    // Ids come back sorted. Accounts on the default settings are included only when the argument
    // is true, while own-settings accounts follow their own CheckOnStartup, so 4 is left out in
    // both calls.
    EXPECT_EQ(schedule.StartupAccounts(true), (std::vector<std::int32_t>{1, 2, 3}));
    EXPECT_EQ(schedule.StartupAccounts(false), (std::vector<std::int32_t>{3}));
}
