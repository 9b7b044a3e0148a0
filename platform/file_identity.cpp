/*
 * Fills a TFileIdentity from a single stat; a path that cannot be stat'ed gives the default, with
 * Exists false.
 */
#include "platform/file_identity.h"

#include <sys/stat.h>

TFileIdentity IdentityOf(const std::string& path)
{
    struct stat st {};
    TFileIdentity id;
    if (::stat(path.c_str(), &st) != 0)
        return id;
    id.Exists = true;
    id.Size = static_cast<std::uint64_t>(st.st_size);
    id.Inode = static_cast<std::uint64_t>(st.st_ino);
    // Seconds and nanoseconds are combined into one nanosecond count.
    id.ModifiedNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return id;
}
