#pragma once
#include "filtering/general_filter_record.h"
#include "storage/data_file_record.h"

#include <memory>

// One record of a filter-update file (144 bytes): begin mark, the 140-byte rule, end
// mark; no status byte. The rule's DeleteMark attribute asks for the deletion of the
// similar rule; without it the record adds or replaces one.
class TFilterUpdateRecord : public TDataFileRecord {
public:
    static constexpr int kRecordSize = 2 + TGeneralFilterRecord::kStoredSize + 2;

    std::unique_ptr<TDataFileRecord> Clone() const override { return std::make_unique<TFilterUpdateRecord>(); }
    void Read(TFileStream& stream) override;
    void Write(TFileStream& stream) override;

    bool HasDeleteMark() const { return Filter.Attributes & kDeleteMarkAttribute; }

    TGeneralFilterRecord Filter;
};
