#pragma once
#include "storage/data_file_header.h"

#include <cstdint>
#include <memory>

// The header of the filters file and of its side files (38 bytes): the common
// many-records part (0–28), then
//   29  4  filters version, decimal YYYYMMDDnn (0 = none)
//   33  1  user rules merged from Filters.usr (bool)
//   34  4  number of the last filter update applied; only in files of version 1.20 on
class TFiltersFileHeader : public TManyRecordsDataFileHeader {
public:
    static constexpr std::int64_t kFiltersVersionOffset = 29;
    static constexpr std::int64_t kUserRulesMergedOffset = 33;
    static constexpr std::int64_t kUpdateNumberOffset = 34;

    TFiltersFileHeader();

    std::unique_ptr<TDataFileHeader> Clone() const override { return std::make_unique<TFiltersFileHeader>(); }
    // Also sets HeaderSize to the size the file's version has, so that scans of an older
    // file start at its first record.
    void Read(TFileStream& stream) override;
    void Write(TFileStream& stream) override;

    std::uint32_t FiltersVersion = 0;
    bool UserRulesMerged = false;
    std::uint32_t UpdateNumber = 0;
};
