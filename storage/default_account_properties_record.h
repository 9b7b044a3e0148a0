#pragma once
#include "storage/data_file_record.h"
#include "storage/general_account_properties.h"

// The one record of DefaultAccountProperties.dat: begin mark at 21, the 2115 bytes of
// the general properties, end mark; the file is 2140 bytes long.
class TDefaultAccountPropertiesRecord : public TSingleRecordDataFileRecord {
public:
    std::unique_ptr<TDataFileRecord> Clone() const override;
    void Read(TFileStream& stream) override;
    void Write(TFileStream& stream) override;
    void SetDefaults() override;

    TGeneralAccountProperties General;
};
