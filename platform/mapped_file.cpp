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
        }
    }
    // The mapping holds the file; the descriptor is no longer needed.
    close(fd);
    return mapped;
}

void TMappedFile::Unmap()
{
    if (Data)
        munmap(const_cast<char*>(Data), Size);
    Data = nullptr;
    Size = 0;
}
