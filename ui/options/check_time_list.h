#pragma once
#include "app/date_time.h"

#include <string>
#include <vector>

class TSettings;

// The times of day at which every account is checked, kept in ascending order (the
// minute tick stops its scan at the first later time), whole minutes, no two alike.
// Times are minutes after midnight.
class TCheckTimeList {
public:
    TCheckTimeList() = default;
    explicit TCheckTimeList(const std::vector<TDateTime>& times);

    const std::vector<int>& Minutes() const { return Times; }
    // The index of an entry with that time, leaving out the entry skip; -1 when none.
    int Find(int minutes, int skip = -1) const;
    // The index of the added time; -1 (nothing added) when the time is listed.
    int Add(int minutes);
    // The entry's new index; -1 (nothing changed) when another entry has the time.
    int Update(int index, int minutes);
    // The index to select afterwards: the same, or the last one; -1 when empty.
    int Delete(int index);

    // SpecifiedTime 1..n in list order; the entries stored before are removed up to
    // the first missing one, and entry n + 1 with them.
    void Save(TSettings& settings) const;

private:
    int Insert(int minutes);

    std::vector<int> Times;
};

// "H:mm:ss", as the list shows a time.
std::string TimeOfDayText(int minutes);
