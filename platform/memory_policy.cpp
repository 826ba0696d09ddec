#include "memory_policy.h"

#include <cstdlib> // defines __GLIBC__ where the C library is glibc

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace velmora {

void returnLargeBlocksToSystem()
{
#if defined(__GLIBC__)
    // A fixed threshold: glibc otherwise raises it after each large free, and the next large
    // blocks come from a heap that rarely shrinks.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
#endif
}

} // namespace velmora
