/*
 * Runs scheduled checks from a one-minute timer. LoadSettings rebuilds Plan from the stored
 * settings. Reevaluate keeps the timer running only while Plan exists. Each Tick passes Plan the
 * clock's hour and minute plus whether checks may start now, and emits Due with any returned ids.
 */
#include "ui/main/schedule_timer.h"

#include "app/settings.h"
#include "app/string_table.h"
#include "ui/common/date_text.h"
#include "ui/common/qt_text.h"

#include <QApplication>

TScheduleTimer::TScheduleTimer(QObject* parent) : QObject(parent)
{
    Minute.setInterval(60000);
    connect(&Minute, &QTimer::timeout, this, [this] { Tick(); });
}

void TScheduleTimer::LoadSettings()
{
    TSettings settings;
    Plan.LoadSettings(settings.Suspend(), {settings.TimeCheck(), settings.IntervalMinutes(),
                                           settings.CheckAtSpecifiedTime(), settings.SpecifiedTimes()});
}

void TScheduleTimer::SetSuspended(bool on)
{
    // The setting is saved first so that LoadSettings reads the new value.
    TSettings().SetSuspend(on);
    LoadSettings();
    Plan.Restart();
    Reevaluate();
}

void TScheduleTimer::Reevaluate()
{
    if (!Plan.Exists())
        Minute.stop();
    else if (!Minute.isActive())
        Minute.start();
}

QString TScheduleTimer::NextCheckText(bool anyAccounts) const
{
    const QTime now = Clock();
    const auto next = Running() && anyAccounts ? Plan.NextCheck(now.hour(), now.minute()) : std::nullopt;
    // MinuteOfDay is split into hours and minutes. Example: 545 becomes 09:05.
    const QString at = next ? TimeText(QTime(next->MinuteOfDay / 60, next->MinuteOfDay % 60))
                            : ToQString(LoadMessageText(1106));
    return MessageText(1054, {at});
}

void TScheduleTimer::Tick()
{
    // Starting checks can run the event loop, which may deliver the next tick.
    if (Ticking)
        return;
    // While Ticking is set, a nested tick returns at once.
    Ticking = true;
    const QTime now = Clock();
    // Checks are held back while held or while any modal window is open, but Plan still ticks.
    const bool ready = !Held && QApplication::activeModalWidget() == nullptr;
    const std::vector<std::int32_t> due = Plan.Tick(now.hour(), now.minute(), ready);
    if (!due.empty())
        Q_EMIT Due(due);
    Ticking = false;
}
