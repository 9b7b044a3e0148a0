#pragma once
#include "fuzz_home.h"

#include "storage/data_file.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The round trip of a record file made of the input: open it (the open protocol may
// rebuild it), scan it, rebuild it, scan it again, close and open it once more. The
// first input byte chooses the file: odd, the input is the whole file; even, the rest of
// the input follows the header of a file this program closed cleanly, so that the
// first scan sees the input's records as they are.
//
// Properties: the rebuilt file holds no record that the scan of live records before did
// not hold (as the bytes the record writes) and no more records than it; it validates
// when closed, so that the next opener does not rebuild it; and that opener scans the
// same records.
class TRecordRoundTrip {
public:
    using TOpen = std::function<std::unique_ptr<TDataFile>()>;

    // relative: the file's name in the home.
    TRecordRoundTrip(const std::string& relative, TOpen open);

    void Run(std::string_view input);

private:
    std::vector<std::string> Scan(TDataFile& file);

    std::string Relative;
    std::string Path;
    TOpen Open;
};

// The bytes the record writes.
std::string RecordBytes(TDataFileRecord& record);
