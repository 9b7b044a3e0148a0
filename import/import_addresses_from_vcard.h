#pragma once
#include "import/import_addresses.h"

// The addresses of a vCard file (.vcf, as Thunderbird, Evolution and phones export
// them): the value of every EMAIL property, with or without a group prefix, after
// folded lines are joined.
class TImportAddressesFromVCard : public TImportAddresses {
public:
    int Import(const std::string& source, bool add) override;
    bool NeedsFile() const override { return true; }
};
