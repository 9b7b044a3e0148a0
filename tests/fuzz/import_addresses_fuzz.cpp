// The address importers of files: the first input byte chooses the WAB, CSV, text or
// vCard reader, the rest is the file. Addresses found become friends in a fresh
// filters file.
#include "fuzz_home.h"

#include "import/import_addresses_from_csv_file.h"
#include "import/import_addresses_from_txt_file.h"
#include "import/import_addresses_from_vcard.h"
#include "import/import_addresses_from_wab_file.h"

#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    ClearFuzzHome();
    const std::string name = "address-book";
    WriteHomeFile(name, FuzzBytes(data + 1, size - 1));
    std::unique_ptr<TImportAddresses> importer;
    switch (data[0] % 4) {
    case 0: importer = std::make_unique<TImportAddressesFromWABFile>(); break;
    case 1: importer = std::make_unique<TImportAddressesFromCSVFile>(); break;
    case 2: importer = std::make_unique<TImportAddressesFromTXTFile>(); break;
    default: importer = std::make_unique<TImportAddressesFromVCard>(); break;
    }
    importer->Import(FuzzHome() + name, true);
    return 0;
}
