/*
 * Looks up the WAB file path in the default value of the WAB key in a registry file. It gives -1
 * when that value is missing, does not read as a string or is empty, and otherwise imports the
 * named WAB file.
 */
#include "import/import_addresses_from_outlook_express.h"

#include "app/global_names.h"
#include "platform/registry.h"

int TImportAddressesFromOutlookExpress::Import(const std::string& source, bool add)
{
    StartRun();
    TRegistry registry(source.empty() ? DataFilePath(kRegistryFileName) : source);
    const TRegistryValue* value = registry.FindValue(TRegistryRoot::CurrentUser, kWabFileKey, "");
    std::string wabFile;
    if (!value || !value->ReadString(wabFile) || wabFile.empty())
        return -1;
    return TImportAddressesFromWABFile::Import(wabFile, add);
}
