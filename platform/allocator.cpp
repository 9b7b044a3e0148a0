#include "platform/allocator.h"

#include <malloc.h>

void ConfigureAllocator()
{
    // A fixed threshold: the C library otherwise raises it after each large free, and
    // later large blocks then come from the heap, which keeps their pages.
    mallopt(M_MMAP_THRESHOLD, 1024 * 1024);
    // A fixed threshold also fixes the one for giving the heap's free top back, at 128 KB:
    // a check thread's heap then shrank and grew again (a page fault for each page) with
    // every message.
    mallopt(M_TRIM_THRESHOLD, 4 * 1024 * 1024);
}
