#pragma once
#include "app/date_time.h"

#include <cstdint>
#include <map>
#include <optional>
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
    void RemoveAccount(std::int32_t id);
    // Every countdown starts again with its full interval (suspend switched).
    void Restart();

    // Some account has a timed check or a time of day; without one the tick stays off.
    bool Exists() const;
    // One minute has passed and the time of day is hour:minute. The accounts due, in
    // account-id order. While not ready (a settings dialog is open) nothing is due: a
    // countdown that ran out stays due for the next ready tick, a time of day is missed.
    std::vector<std::int32_t> Tick(int hour, int minute, bool ready = true);

    struct TNextCheck {
        int MinuteOfDay = 0;
        bool Tomorrow = false;
        bool operator==(const TNextCheck&) const = default;
    };
    // The earliest coming timed check seen at hour:minute; none without a schedule.
    std::optional<TNextCheck> NextCheck(int hour, int minute) const;

    // The accounts to check once the window is up, in account-id order: those on the
    // default schedule when checkAll, and those with their own settings asking for it.
    std::vector<std::int32_t> StartupAccounts(bool checkAll) const;

private:
    struct TAccountEntry {
        bool Own = false;
        bool TimeCheck = false;
        int IntervalMinutes = 10;
        bool CheckAtSpecifiedTime = false;
        int SpecifiedMinute = 0; // minute of the day
        int Countdown = 0;
        bool CheckOnStartup = false;
    };

    bool GlobalExists() const;

    bool Suspend = false;
    TTimes Global;
    std::vector<int> GlobalMinutes; // minutes of the day of the specified times
    int GlobalCountdown = 0;
    std::map<std::int32_t, TAccountEntry> Accounts;
};
