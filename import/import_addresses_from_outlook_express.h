#pragma once
#include "import/import_addresses_from_wab_file.h"

// The addresses of Outlook Express's address book: the WAB file named by the default
// value of "Software\Microsoft\WAB\WAB4\Wab File Name" under the current user, read
// from a registry file (the home's Data/Registry.reg when the source is empty).
class TImportAddressesFromOutlookExpress : public TImportAddressesFromWABFile {
public:
    static constexpr char kWabFileKey[] = "Software\\Microsoft\\WAB\\WAB4\\Wab File Name";

    // -1 when the registry names no file.
    int Import(const std::string& source, bool add) override;
    bool NeedsFile() const override { return false; }
};
