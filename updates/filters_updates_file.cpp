/*
 * Reads a signed filter-update file and merges its records into the filters file. The constructor
 * opens the file and validates its header, which sets Valid. First seeks past the header and Next
 * reads records until one fails. MergeInto walks those records against the filters file, and
 * IsUsable checks the file's size as well as its header.
 */
#include "updates/filters_updates_file.h"

#include "app/utilities.h"
#include "filtering/filters_file.h"

TFiltersUpdatesFile::TFiltersUpdatesFile(const std::string& path)
{
    if (!FileExists(path) || !Stream.Open(path, TFileStream::TMode::Read))
        return;
    FileHeader.Read(Stream);
    THeaderCheckResult result;
    Valid = Stream.Good() && FileHeader.Validate(result);
}

void TFiltersUpdatesFile::First()
{
    Stream.ClearState();
    // HeaderSize is 33 or 37 after Read, so the records of an old file are found at the right
    // offset. ClearState resets an end or error state left by an earlier pass.
    Stream.Seek(FileHeader.HeaderSize);
}

bool TFiltersUpdatesFile::Next(TFilterUpdateRecord& record)
{
    if (!Valid)
        return false;
    record.Read(Stream);
    return Stream.Good() && record.IsValid();
}

bool TFiltersUpdatesFile::MergeInto(TFiltersFile& filters)
{
    if (!Valid)
        return false;
    bool changed = false;
    filters.IterateByKinds(kAllKinds, true, true);
    TFilterUpdateRecord update;
    First();
    while (Next(update)) {
        TFilterRecord rule;
        rule.Filter = update.Filter;
        // The delete mark is cleared before the rule is compared with FindSimilar or stored.
        rule.Filter.Attributes &= static_cast<std::uint8_t>(~kDeleteMarkAttribute);
        rule.UpdateVersion = FileHeader.UpdateNumber;
        std::int64_t similar = filters.FindSimilar(rule.Filter);
        if (update.HasDeleteMark()) {
            // Deleting a rule the filters file does not hold is not counted as a change.
            if (similar < 0)
                continue;
            filters.DeleteAt(similar);
        } else if (similar < 0) {
            filters.Append(rule);
        } else {
            // The stored rule keeps the old rule's hit count.
            rule.HitCount = filters.ReadHitCountAt(similar);
            filters.WriteAt(rule, similar);
        }
        changed = true;
    }
    filters.SetFiltersVersion(FileHeader.FiltersVersion);
    filters.SetUpdateNumber(FileHeader.UpdateNumber);
    return changed;
}

bool TFiltersUpdatesFile::IsUsable(const std::string& path)
{
    TFiltersUpdatesFile file(path);
    if (!file.Valid)
        return false;
    std::int64_t size = file.Stream.SeekEnd();
    std::int64_t records = size - file.FileHeader.HeaderSize;
    // A 37-byte header followed by 288 bytes holds two 144-byte records. A header alone, or a
    // partial record, is refused.
    return file.Stream.Good() && records > 0 && records % TFilterUpdateRecord::kRecordSize == 0;
}
