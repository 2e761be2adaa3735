// The allocator's threshold for mapping large blocks, fixed.
#include "platform/memory.h"

#include <malloc.h>

void keepLargeBlocksMapped()
{
    // Setting the threshold also stops glibc from moving it.
    mallopt(M_MMAP_THRESHOLD, int(largeBlockBytes));
}
