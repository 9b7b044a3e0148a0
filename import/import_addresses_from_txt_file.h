#pragma once
#include "import/import_addresses.h"

// The addresses of a text file: on every line, each address that the message-text
// address scan finds.
class TImportAddressesFromTXTFile : public TImportAddresses {
public:
    int Import(const std::string& source, bool add) override;
    bool NeedsFile() const override { return true; }
};
