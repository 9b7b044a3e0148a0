#pragma once
#include "checking/check_schedule.h"

#include <QObject>
#include <QTime>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <vector>

// The main window's minute tick over the check schedule. It runs only while some
// schedule exists; a tick that arrives while the previous one still dispatches is
// ignored, and a tick while a modal dialog is open starts nothing.
class TScheduleTimer : public QObject {
    Q_OBJECT
public:
    explicit TScheduleTimer(QObject* parent = nullptr);

    TCheckSchedule& Schedule() { return Plan; }
    // Copies the schedule settings (Suspend, the interval and the times of day).
    void LoadSettings();
    // Suspend switched: saved, and every countdown starts again.
    void SetSuspended(bool on);
    // Timer on iff a schedule exists.
    void Reevaluate();
    bool Running() const { return Minute.isActive(); }
    // While held (the update check at start) ticks count down but start nothing.
    void Hold(bool on) { Held = on; }
    void Stop() { Minute.stop(); }

    // The next-check panel's text (string 1054), "未知" without a schedule or accounts.
    QString NextCheckText(bool anyAccounts) const;

    // Tests shorten the minute and set the time of day.
    void SetTickInterval(int milliseconds) { Minute.setInterval(milliseconds); }
    void SetClock(std::function<QTime()> clock) { Clock = std::move(clock); }

Q_SIGNALS:
    // Accounts due on this tick, in account-id order; emitted while the tick is guarded.
    void Due(const std::vector<std::int32_t>& ids);

private:
    void Tick();

    TCheckSchedule Plan;
    QTimer Minute;
    std::function<QTime()> Clock = [] { return QTime::currentTime(); };
    bool Ticking = false;
    bool Held = false;
};
