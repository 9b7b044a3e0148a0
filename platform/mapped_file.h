#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <thread>

// A file's bytes mapped read-only into memory (mmap), so that a scan that looks at a
// small part of every record reads no other byte of it. The mapping shows the file as
// written through any descriptor; it is made of the file's size when Map was called.
class TMappedFile {
public:
    TMappedFile() = default;
    ~TMappedFile() { Unmap(); }
    TMappedFile(const TMappedFile&) = delete;
    TMappedFile& operator=(const TMappedFile&) = delete;

    // Maps the whole file as it is now; false (and nothing mapped) when it cannot be
    // opened or mapped. An empty file maps as empty.
    bool Map(const std::string& path);
    // Map, except that a mapping of the same file (the path still names it and it did
    // not shrink) is kept, grown in place when the file grew: the pages already mapped
    // stay so, as mapping a large file's pages costs more than a scan reads of them.
    bool Follow(const std::string& path);
    void Unmap();
    std::string_view Bytes() const { return {Data, Size}; }
    // Touches every page of the mapping on a thread of its own, so that the first scan of
    // a large file finds them mapped; the mapping is only changed after it is done.
    void MapPagesAhead();

private:
    void WaitForPagesAhead();

    std::thread Ahead;
    const char* Data = nullptr;
    std::size_t Size = 0;
    std::uint64_t Device = 0;
    std::uint64_t Inode = 0;
};
