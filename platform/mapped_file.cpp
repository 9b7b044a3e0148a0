#include "platform/mapped_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

bool TMappedFile::Map(const std::string& path)
{
    Unmap();
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat status {};
    bool mapped = fstat(fd, &status) == 0;
    if (mapped && status.st_size > 0) {
        void* data = mmap(nullptr, static_cast<std::size_t>(status.st_size), PROT_READ, MAP_SHARED, fd, 0);
        mapped = data != MAP_FAILED;
        if (mapped) {
            Data = static_cast<const char*>(data);
            Size = static_cast<std::size_t>(status.st_size);
            Device = static_cast<std::uint64_t>(status.st_dev);
            Inode = static_cast<std::uint64_t>(status.st_ino);
        }
    }
    // The mapping holds the file; the descriptor is no longer needed.
    close(fd);
    return mapped;
}

bool TMappedFile::Follow(const std::string& path)
{
    struct stat status {};
    if (!Data || ::stat(path.c_str(), &status) != 0 || static_cast<std::uint64_t>(status.st_dev) != Device
        || static_cast<std::uint64_t>(status.st_ino) != Inode || static_cast<std::size_t>(status.st_size) < Size)
        return Map(path);
    const auto size = static_cast<std::size_t>(status.st_size);
    if (size == Size)
        return true;
    // The mapping goes on into the bytes appended since, at another address if need be.
    WaitForPagesAhead();
    void* grown = mremap(const_cast<char*>(Data), Size, size, MREMAP_MAYMOVE);
    if (grown == MAP_FAILED)
        return Map(path);
    Data = static_cast<const char*>(grown);
    Size = size;
    return true;
}

void TMappedFile::Unmap()
{
    WaitForPagesAhead();
    if (Data)
        munmap(const_cast<char*>(Data), Size);
    Data = nullptr;
    Size = 0;
}

void TMappedFile::MapPagesAhead()
{
    WaitForPagesAhead();
    if (!Data)
        return;
    Ahead = std::thread([data = Data, size = Size] {
        // A byte of each page read through the mapping itself: the kernel's populate
        // (MADV_POPULATE_READ) fills its own page tables but, under a hypervisor that
        // shadows them, leaves every first touch to cost as much as before.
        const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
        const volatile char* bytes = data;
        char seen = 0;
        for (std::size_t at = 0; at < size; at += page)
            seen = static_cast<char>(seen ^ bytes[at]);
        (void)seen;
    });
}

void TMappedFile::WaitForPagesAhead()
{
    if (Ahead.joinable())
        Ahead.join();
}
