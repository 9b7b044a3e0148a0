/*
 * Decides, at each minute tick, which accounts are due for a timed check, and predicts when the
 * next check will be. A global schedule, with an interval countdown and times of day, serves every
 * account without its own settings. An account with its own settings keeps its own countdown and
 * one time of day. LoadSettings and SetAccount keep a running countdown unless its interval
 * changed or it reached 0. Tick counts down and returns the due ids; NextCheck and StartupAccounts
 * only read.
 */
#include "checking/check_schedule.h"

#include "storage/account_record.h"

#include <algorithm>

namespace {

int MinuteOfDay(TDateTime time)
{
    int hour, minute, second, millisecond;
    DecodeTime(time, hour, minute, second, millisecond);
    // Minutes since midnight, with seconds dropped; 13:45 gives 825.
    return hour * 60 + minute;
}

// An interval below one minute would make a check due at every tick, timed check or not.
int Interval(int minutes)
{
    return std::max(1, minutes);
}

} // namespace

void TCheckSchedule::LoadSettings(bool suspend, const TTimes& times)
{
    // A running countdown survives a reload unless suspension, the timed flag or the interval
    // changed, or the countdown is 0.
    const bool restart = suspend != Suspend || times.TimeCheck != Global.TimeCheck ||
                         Interval(times.IntervalMinutes) != Global.IntervalMinutes || GlobalCountdown == 0;
    Suspend = suspend;
    Global = times;
    Global.IntervalMinutes = Interval(times.IntervalMinutes);
    GlobalMinutes.clear();
    for (TDateTime time : times.SpecifiedTimes)
        GlobalMinutes.push_back(MinuteOfDay(time));
    if (restart)
        GlobalCountdown = Global.IntervalMinutes;
}

void TCheckSchedule::SetAccount(const TAccountRecord& account)
{
    // A new id gets an entry through operator[]; its countdown restarts when the interval differs
    // from the stored one or the countdown is 0.
    TAccountEntry& entry = Accounts[account.Id];
    const int interval = Interval(account.IntervalMinutes);
    if (interval != entry.IntervalMinutes || entry.Countdown == 0)
        entry.Countdown = interval;
    entry.Own = account.OwnCheckingSettings;
    entry.TimeCheck = account.TimeCheck;
    entry.IntervalMinutes = interval;
    entry.CheckAtSpecifiedTime = account.CheckAtSpecifiedTime;
    entry.SpecifiedMinute = MinuteOfDay(account.SpecifiedTime);
    entry.CheckOnStartup = account.CheckOnStartup;
}

void TCheckSchedule::RemoveAccount(std::int32_t id)
{
    Accounts.erase(id);
}

void TCheckSchedule::Restart()
{
    GlobalCountdown = Global.IntervalMinutes;
    // Accounts on the global schedule have no countdown of their own, so only those with their own
    // settings are reset.
    for (auto& [id, entry] : Accounts)
        if (entry.Own)
            entry.Countdown = entry.IntervalMinutes;
}

bool TCheckSchedule::GlobalExists() const
{
    return Global.TimeCheck || (Global.CheckAtSpecifiedTime && !GlobalMinutes.empty());
}

bool TCheckSchedule::Exists() const
{
    // A suspended schedule has nothing due and no next check. Otherwise an account counts if its
    // own schedule, or the global one it follows, has a timed or time-of-day check.
    if (Suspend)
        return false;
    return std::any_of(Accounts.begin(), Accounts.end(), [this](const auto& account) {
        const TAccountEntry& entry = account.second;
        return entry.Own ? entry.TimeCheck || entry.CheckAtSpecifiedTime : GlobalExists();
    });
}

std::vector<std::int32_t> TCheckSchedule::Tick(int hour, int minute, bool ready)
{
    std::vector<std::int32_t> due;
    if (!Exists())
        return due;
    const int now = hour * 60 + minute;

    // The times are kept ascending: the scan stops at the first one after now.
    bool globalMatch = false;
    if (Global.CheckAtSpecifiedTime)
        for (int time : GlobalMinutes) {
            if (time > now)
                break;
            if (time == now) {
                globalMatch = true;
                break;
            }
        }
    // Countdowns keep falling on ticks that are not ready, but they restart only on a ready tick.
    // Example: interval 5, countdown 1 on a tick that is not ready falls to 0; the next ready tick
    // makes it -1, due, and resets it to 5. A time-of-day match on a tick that is not ready is not
    // kept.
    if (Global.TimeCheck)
        --GlobalCountdown;
    const bool globalDue = ready && (GlobalCountdown <= 0 || globalMatch);
    if (ready && GlobalCountdown <= 0)
        GlobalCountdown = Global.IntervalMinutes;

    for (auto& [id, entry] : Accounts) {
        if (!entry.Own) {
            if (globalDue)
                due.push_back(id);
            continue;
        }
        const bool ownMatch = entry.CheckAtSpecifiedTime && entry.SpecifiedMinute == now;
        if (entry.TimeCheck)
            --entry.Countdown;
        if (!ready)
            continue;
        if (entry.Countdown <= 0 || ownMatch)
            due.push_back(id);
        if (entry.Countdown <= 0)
            entry.Countdown = entry.IntervalMinutes;
    }
    return due;
}

namespace {

using TNextCheck = TCheckSchedule::TNextCheck;

bool Earlier(const TNextCheck& a, const TNextCheck& b)
{
    // Today before tomorrow, then by minute of day.
    return a.Tomorrow != b.Tomorrow ? !a.Tomorrow : a.MinuteOfDay < b.MinuteOfDay;
}

// One schedule's next check: the timed one, the next time of day, or the sooner of both.
std::optional<TNextCheck> Candidate(int now, bool timed, int countdown, bool atTimes, const std::vector<int>& times)
{
    std::optional<TNextCheck> interval;
    if (timed) {
        // With 23:50 (1430) and a countdown of 15, at is 1445: minute 5, tomorrow. The double
        // modulo maps a negative result into 0 to 1439.
        const int at = now + countdown;
        interval = TNextCheck{((at % 1440) + 1440) % 1440, at >= 1440};
    }
    std::optional<TNextCheck> specified;
    if (atTimes && !times.empty()) {
        // A time equal to now counts as passed; when no time is left today, the first time
        // tomorrow is used.
        const auto later = std::find_if(times.begin(), times.end(), [now](int time) { return time > now; });
        specified = later != times.end() ? TNextCheck{*later, false} : TNextCheck{times.front(), true};
    }
    if (!interval || !specified)
        return interval ? interval : specified;
    return Earlier(*specified, *interval) ? specified : interval;
}

} // namespace

std::optional<TCheckSchedule::TNextCheck> TCheckSchedule::NextCheck(int hour, int minute) const
{
    std::optional<TNextCheck> next;
    if (!Exists())
        return next;
    const int now = hour * 60 + minute;
    // Computed once and shared by every account that follows the global schedule; it counts only
    // if some account does.
    const auto global = Candidate(now, Global.TimeCheck, GlobalCountdown, Global.CheckAtSpecifiedTime, GlobalMinutes);
    for (const auto& [id, entry] : Accounts) {
        const auto candidate = entry.Own ? Candidate(now, entry.TimeCheck, entry.Countdown,
                                                     entry.CheckAtSpecifiedTime, {entry.SpecifiedMinute})
                                         : global;
        if (candidate && (!next || Earlier(*candidate, *next)))
            next = candidate;
    }
    return next;
}

std::vector<std::int32_t> TCheckSchedule::StartupAccounts(bool checkAll) const
{
    std::vector<std::int32_t> ids;
    for (const auto& [id, entry] : Accounts)
        if (entry.Own ? entry.CheckOnStartup : checkAll)
            ids.push_back(id);
    return ids;
}
