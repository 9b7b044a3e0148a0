#pragma once
#include "import/import_addresses.h"

// The addresses of a comma-separated file. The first line is a header. A field is the
// text before a comma, trimmed and without one pair of surrounding double quotes (the
// text after the last comma is not a field). The address column is the first one at
// which the second and third lines both hold a valid address; a line without a comma
// is a single address.
class TImportAddressesFromCSVFile : public TImportAddresses {
public:
    int Import(const std::string& source, bool add) override;
    bool NeedsFile() const override { return true; }
};
