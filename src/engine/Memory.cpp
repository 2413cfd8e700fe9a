// The process's heap (glibc: malloc_trim and a fixed mmap threshold; elsewhere nothing).

#include "engine/Memory.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace eng {

void returnFreeMemory() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

void keepLargeBlocksOutOfTheHeap() {
#if defined(__GLIBC__)
    static const bool done = [] { return mallopt(M_MMAP_THRESHOLD, 256 * 1024) == 1; }();
    (void)done;
#endif
}

}  // namespace eng
