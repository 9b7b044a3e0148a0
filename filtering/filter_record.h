#pragma once
#include "filtering/general_filter_record.h"
#include "storage/data_file_record.h"

#include <cstdint>
#include <memory>

// A rule as the filters file stores it (153 bytes):
//     0    2  begin mark
//     2    1  status
//     3  140  the rule (TGeneralFilterRecord)
//   143    4  HitCount
//   147    4  UpdateVersion
//   151    2  end mark
class TFilterRecord : public TSequentialDataFileRecord {
public:
    static constexpr int kRecordSize = 153;
    static constexpr std::int64_t kFilterOffset = 3;
    static constexpr std::int64_t kAttributesOffset = kFilterOffset + TGeneralFilterRecord::kAttributesOffset;
    static constexpr std::int64_t kHitCountOffset = kFilterOffset + TGeneralFilterRecord::kStoredSize;

    std::unique_ptr<TDataFileRecord> Clone() const override { return std::make_unique<TFilterRecord>(); }
    void Read(TFileStream& stream) override;
    void Write(TFileStream& stream) override;
    // Steps over the record; decodes only what the filters file's scans test (type,
    // attributes and action besides the marks and the status).
    void Skip(TFileStream& stream) override;

    TGeneralFilterRecord Filter;
    std::int32_t HitCount = 0;
    std::uint32_t UpdateVersion = 0; // of the filter update that last wrote the rule; 0 for local rules
};
