/*
 * Builds the update server's URLs from the UpdateServerURL setting, and gives an empty result when
 * no server is set.
 */
#include "updates/update_server.h"

#include "app/global_names.h"
#include "app/settings.h"

#include <cstdio>

std::string UpdateServerAddress(const std::string& path)
{
    std::string base = TSettings().UpdateServerURL();
    if (base.empty())
        return "";
    // A slash is added only when missing, so a base ending in "u" or in "u/" both give "u/" +
    // path.
    if (base.back() != '/')
        base += '/';
    return base + path;
}

std::string FilterUpdateAddress(std::uint32_t updateNumber)
{
    char name[32];
    // Ten digits with leading zeros, so update 107 becomes 0000000107.dat.
    std::snprintf(name, sizeof name, "%010u.dat", static_cast<unsigned>(updateNumber));
    return UpdateServerAddress(std::string(kUpdatePath) + name);
}

std::string FiltersModuleAddress()
{
    return UpdateServerAddress(kFiltersModuleDownloadPath);
}
