/*
 * Formats dates and times with fixed Qt patterns, so the output never depends on the locale; the
 * combined form joins date and time with one space.
 */
#include "ui/common/date_text.h"

#include <QDateTime>

QString DateText(const QDate& date)
{
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

QString TimeText(const QTime& time)
{
    return time.toString(QStringLiteral("HH:mm"));
}

QString DateTimeText(const QDateTime& dateTime)
{
    return DateText(dateTime.date()) + ' ' + TimeText(dateTime.time());
}
