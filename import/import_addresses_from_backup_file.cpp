/*
 * Merges a friends backup into the filters file through the file's own import, and flushes the
 * file even when only counting.
 */
#include "import/import_addresses_from_backup_file.h"

#include "app/global_names.h"

int TImportAddressesFromBackupFile::Import(const std::string& source, bool add)
{
    StartRun();
    int count = Filters.Import(source.empty() ? DataFilePath(kFriendsBackupFileName) : source, kFriendKinds, add,
                               false);
    Filters.Flush();
    return count;
}
