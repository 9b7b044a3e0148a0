#pragma once
#include "import/import_addresses.h"

#include <cstdint>

// The addresses of an address-book (WAB) file. Layout used (little-endian):
//     96   4  file offset of the e-mail address table
//    100   4  number of entries in that table
//   table + 68 * k   68  entry k: a NUL-terminated address in UTF-16LE
// Entries are read in order; one that is not a plain ASCII valid address, or cannot be
// read, ends the import with the addresses found before it.
class TImportAddressesFromWABFile : public TImportAddresses {
public:
    static constexpr std::int64_t kTableOffsetPosition = 96;
    static constexpr std::int64_t kCountPosition = 100;
    static constexpr int kEntrySize = 68;

    // -1 also for an import that ended early without a new address.
    int Import(const std::string& source, bool add) override;
    bool NeedsFile() const override { return true; }
};
