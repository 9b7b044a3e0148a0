#pragma once
#include "import/import_addresses.h"

// The friends backup that the friends manager writes (Data/Friends.bak, or the file
// named as the source): its friend records that the filters file lacks are merged in.
// NewAddresses stays empty.
class TImportAddressesFromBackupFile : public TImportAddresses {
public:
    // A missing backup gives 0.
    int Import(const std::string& source, bool add) override;
    bool NeedsFile() const override { return false; }
};
