#include "platform/allocator.h"

#include <malloc.h>

void ReturnLargeBlocksWhenFreed()
{
    // A fixed threshold: the C library otherwise raises it after each large free, and
    // later large blocks then come from the heap, which keeps their pages.
    mallopt(M_MMAP_THRESHOLD, 1024 * 1024);
}
