/*
 * Converts between calendar dates and TDateTime, a day count from 1899-12-30 whose fraction is the
 * time of day. The conversion goes through a day count from 1970-01-01 and shifts it by
 * kEpochOffset.
 */
#include "app/date_time.h"

#include <chrono>
#include <cmath>
#include <ctime>

namespace {

// Days from 1970-01-01 of a proleptic Gregorian date (Howard Hinnant's algorithm).
long long DaysFromCivil(long long y, unsigned m, unsigned d)
{
    // Years start in March: January and February count as the last months of the year before, so a
    // leap day falls at the end of a year.
    y -= m <= 2;
    // Eras are 400-year cycles of 146097 days. Subtracting 399 from a negative year makes the
    // division round down instead of toward zero.
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

void CivilFromDays(long long z, int& year, int& month, int& day)
{
    // Undoes the shift made at the end of DaysFromCivil, so the count starts at the same
    // March-based origin.
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long y = static_cast<long long>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // Months 1 and 2 belong to the calendar year after their March-based year.
    year = static_cast<int>(y + (month <= 2));
}

constexpr long long kEpochOffset = 25569; // 1970-01-01 in days since 1899-12-30

bool IsLeap(int y)
{
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

} // namespace

bool TryEncodeDate(int year, int month, int day, TDateTime& date)
{
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Only years 1 to 9999 are accepted, the span from kEmptyDate to kLargestDate.
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1)
        return false;
    int last = kDays[month - 1] + (month == 2 && IsLeap(year) ? 1 : 0);
    if (day > last)
        return false;
    // For example, 1970-01-01 gives 0 + 25569 = 25569, and 1899-12-30 gives -25569 + 25569 = 0.
    date = static_cast<TDateTime>(DaysFromCivil(year, month, day) + kEpochOffset);
    return true;
}

bool TryEncodeTime(int hour, int minute, int second, int millisecond, TDateTime& time)
{
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59
        || millisecond < 0 || millisecond > 999)
        return false;
    // For example, 12:00:00.000 gives 43200000 / 86400000 = 0.5.
    time = (hour * 3600000.0 + minute * 60000.0 + second * 1000.0 + millisecond) / 86400000.0;
    return true;
}

void DecodeDate(TDateTime date, int& year, int& month, int& day)
{
    // trunc rounds toward zero, so a negative value such as -1.25 takes day -1.
    CivilFromDays(static_cast<long long>(std::trunc(date)) - kEpochOffset, year, month, day);
}

void DecodeTime(TDateTime time, int& hour, int& minute, int& second, int& millisecond)
{
    // fabs makes the time part of a negative value positive: -1.25 gives 0.25, which is 06:00.
    double fraction = std::fabs(time - std::trunc(time));
    long long ms = std::llround(fraction * 86400000.0);
    // Rounding can reach a whole day, as 23:59:59.9996 does. The value is held at 23:59:59.999 so
    // the day does not roll over.
    if (ms >= 86400000)
        ms = 86399999;
    hour = static_cast<int>(ms / 3600000);
    minute = static_cast<int>(ms / 60000 % 60);
    second = static_cast<int>(ms / 1000 % 60);
    millisecond = static_cast<int>(ms % 1000);
}

TDateTime Now()
{
    using namespace std::chrono;
    auto now = system_clock::now();
    std::time_t t = system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&t, &local);
    auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    TDateTime d = 0, tm = 0;
    TryEncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, d);
    // tm_sec can be 60 during a leap second, and TryEncodeTime would refuse it, so it is held at
    // 59. The milliseconds come from the UTC clock, whose sub-second part matches local time.
    TryEncodeTime(local.tm_hour, local.tm_min, local.tm_sec > 59 ? 59 : local.tm_sec, static_cast<int>(ms), tm);
    return d + tm;
}
