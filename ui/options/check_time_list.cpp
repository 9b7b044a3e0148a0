/*
 * Keeps the check times of day as a sorted vector of minutes after midnight, with no value listed
 * twice. The constructor, Add and Update use Find to turn away a repeat and Insert to keep the
 * order. Save writes the list as numbered settings entries ended by an empty one.
 */
#include "ui/options/check_time_list.h"

#include "app/settings.h"

#include <algorithm>
#include <cstdio>
#include <string>

TCheckTimeList::TCheckTimeList(const std::vector<TDateTime>& times)
{
    for (TDateTime time : times) {
        int hour, minute, second, millisecond;
        // Seconds and milliseconds are dropped, so 8:30:45 becomes 510.
        DecodeTime(time, hour, minute, second, millisecond);
        // A list edited by hand may be out of order or hold a time twice.
        if (Find(hour * 60 + minute) < 0)
            Insert(hour * 60 + minute);
    }
}

int TCheckTimeList::Find(int minutes, int skip) const
{
    for (int i = 0; i < static_cast<int>(Times.size()); ++i)
        if (i != skip && Times[i] == minutes)
            return i;
    return -1;
}

int TCheckTimeList::Insert(int minutes)
{
    // upper_bound gives the first later time, so inserting 600 into {480, 720} lands at index 1.
    const auto index = std::upper_bound(Times.begin(), Times.end(), minutes) - Times.begin();
    Times.insert(Times.begin() + index, minutes);
    return static_cast<int>(index);
}

int TCheckTimeList::Add(int minutes)
{
    return Find(minutes) >= 0 ? -1 : Insert(minutes);
}

int TCheckTimeList::Update(int index, int minutes)
{
    if (index < 0 || index >= static_cast<int>(Times.size()) || Find(minutes, index) >= 0)
        return -1;
    Times.erase(Times.begin() + index);
    // Erasing before reinserting lets the time move past its neighbours and still stay in order.
    return Insert(minutes);
}

int TCheckTimeList::Delete(int index)
{
    if (index < 0 || index >= static_cast<int>(Times.size()))
        return Times.empty() ? -1 : std::min(index, static_cast<int>(Times.size()) - 1);
    Times.erase(Times.begin() + index);
    return Times.empty() ? -1 : std::min(index, static_cast<int>(Times.size()) - 1);
}

void TCheckTimeList::Save(TSettings& settings) const
{
    for (int n = 1; settings.SpecifiedTime(n) != kEmptyDate; ++n)
        settings.SetSpecifiedTime(n, kEmptyDate);
    int n = 1;
    for (int minutes : Times) {
        TDateTime time = 0;
        TryEncodeTime(minutes / 60, minutes % 60, 0, 0, time);
        settings.SetSpecifiedTime(n++, time);
    }
    // This empty entry right after the last time is where the clearing loop of the next Save
    // stops.
    settings.SetSpecifiedTime(n, kEmptyDate);
}

std::string TimeOfDayText(int minutes)
{
    char text[32];
    // For example, 545 gives "9:05:00"; the hour is not padded.
    std::snprintf(text, sizeof text, "%d:%02d:00", minutes / 60, minutes % 60);
    return text;
}
