#pragma once
#include <QString>

class QDate;
class QDateTime;
class QTime;

// Dates and times as the program shows them, in one Chinese form whatever the system
// locale is: "2026-12-14", "09:05", "2026-12-14 09:05".
QString DateText(const QDate& date);
QString TimeText(const QTime& time);
QString DateTimeText(const QDateTime& dateTime);
