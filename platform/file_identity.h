#pragma once
#include <cstdint>
#include <string>

// Which file a path names and how it was last written, so that a change is seen by a
// stat alone: a file replaced by a rename has another inode, one written in place
// another size or modification time.
struct TFileIdentity {
    bool Exists = false;
    std::uint64_t Size = 0;
    std::uint64_t Inode = 0;
    std::int64_t ModifiedNs = 0;

    bool operator==(const TFileIdentity&) const = default;
};

TFileIdentity IdentityOf(const std::string& path);
