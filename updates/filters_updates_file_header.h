#pragma once
#include "storage/data_file_header.h"

#include <cstdint>
#include <memory>

// The header of a filter-update file (37 bytes): the common part (0–20), then
//   21  4  number of records without the delete mark
//   25  4  number of records with the delete mark
//   29  4  filters version to give the filters file (YYYYMMDDnn)
//   33  4  update number of the file; only in files of version 1.20 on, so that the
//          records of an older file start at 33
class TFiltersUpdatesFileHeader : public TDataFileHeader {
public:
    TFiltersUpdatesFileHeader();

    std::unique_ptr<TDataFileHeader> Clone() const override { return std::make_unique<TFiltersUpdatesFileHeader>(); }
    void Read(TFileStream& stream) override;
    void Write(TFileStream& stream) override;

    std::uint32_t RecordsWithoutDeleteMark = 0;
    std::uint32_t RecordsWithDeleteMark = 0;
    std::uint32_t FiltersVersion = 0;
    std::uint32_t UpdateNumber = 0;
};
