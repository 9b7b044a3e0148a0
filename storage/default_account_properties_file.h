#pragma once
#include "storage/data_file.h"
#include "storage/default_account_properties_record.h"

#include <cstdint>

class TDefaultAccountPropertiesFileHeader : public TDataFileHeader {
public:
    TDefaultAccountPropertiesFileHeader();
    std::unique_ptr<TDataFileHeader> Clone() const override;
};

// Data/DefaultAccountProperties.dat: the general properties a new account starts
// with; created with their defaults on first open. It holds a scrambled password, so
// only its owner may read it.
class TDefaultAccountPropertiesFile : public TDataFileWithSingleRecord {
public:
    TDefaultAccountPropertiesFile();

    // Empties the mail program when it is the entry with that Id.
    void ClearMailProgramReference(std::int32_t programId);

    void Rebuild(THeaderCheckResult& result) override;
};
