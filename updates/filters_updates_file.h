#pragma once
#include "app/file_stream.h"
#include "updates/filter_update_record.h"
#include "updates/filters_updates_file_header.h"

#include <string>

class TFiltersFile;

// A downloaded filter-update file (Updates/0000000107.dat). The program only reads it:
// a signed file is never written, so it is neither marked open nor rebuilt; an invalid
// one has no records.
class TFiltersUpdatesFile {
public:
    explicit TFiltersUpdatesFile(const std::string& path);

    // The header read and validated: signature "kdmqxfu", a version not newer than the
    // program's, closed cleanly.
    bool IsValid() const { return Valid; }
    const TFiltersUpdatesFileHeader& Header() const { return FileHeader; }

    // Records in file order: First, then Next until it returns false (the end, or a
    // record that does not read or whose marks are wrong).
    void First();
    bool Next(TFilterUpdateRecord& record);

    // Merges the records into the filters file in file order and gives its header this
    // file's filters version and update number (also when nothing changed). A record
    // with the delete mark deletes the similar rule; any other replaces the similar rule,
    // whose hit count it keeps, or is appended. True when a rule changed.
    bool MergeInto(TFiltersFile& filters);

    // The file exists, its header reads and validates, and what follows the header is
    // a positive multiple of the record size.
    static bool IsUsable(const std::string& path);

private:
    TFileStream Stream;
    TFiltersUpdatesFileHeader FileHeader;
    bool Valid = false;
};
