#pragma once
#include "app/date_time.h"

#include <cstdint>
#include <map>
#include <vector>

class TAccountRecord;

// The timed checks of the main window's minute tick: accounts on the default schedule
// follow the settings' interval and times of day, the others their own. Countdowns live
// in memory only; each run starts with full intervals.
class TCheckSchedule {
public:
    struct TTimes {
        bool TimeCheck = true; // check every IntervalMinutes
        int IntervalMinutes = 10;
        bool CheckAtSpecifiedTime = false;
        std::vector<TDateTime> SpecifiedTimes; // times of day, ascending
    };

    // The settings' schedule; suspend turns every timed check off. The countdown starts
    // again when the interval, the timed check or suspend changed.
    void LoadSettings(bool suspend, const TTimes& times);
    // An account's schedule, added or changed; its countdown starts again when its
    // interval changed.
    void SetAccount(const TAccountRecord& account);

    // Some account has a timed check or a time of day; without one the tick stays off.
    bool Exists() const;
    // One minute has passed and the time of day is hour:minute. The accounts due, in
    // account-id order.
    std::vector<std::int32_t> Tick(int hour, int minute);

private:
    struct TAccountEntry {
        bool Own = false;
        bool TimeCheck = false;
        int IntervalMinutes = 10;
        bool CheckAtSpecifiedTime = false;
        int SpecifiedMinute = 0; // minute of the day
        int Countdown = 0;
    };

    bool GlobalExists() const;

    bool Suspend = false;
    TTimes Global;
    std::vector<int> GlobalMinutes; // minutes of the day of the specified times
    int GlobalCountdown = 0;
    std::map<std::int32_t, TAccountEntry> Accounts;
};
