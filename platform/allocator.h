#pragma once

// The C library's allocator set for a check. Large blocks are taken from and given back to
// the system as they are allocated and freed: the copies a large message needs while it
// is read and classified then do not stay with the process after it, and their pages do
// not add up at the peak. Freed memory below them stays with the heap for the next
// message instead of going back to the system after every one.
void ConfigureAllocator();
