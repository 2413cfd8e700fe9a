#pragma once
// The process's heap: giving back what drawing and synthesis threads leave free.

namespace eng {

/// Returns the free memory the allocator keeps (every thread's arena) to the system.
void returnFreeMemory();
/// Large blocks come straight from the system and go back to it when freed, instead of the
/// allocator raising that size after the first large free and keeping the blocks.
void keepLargeBlocksOutOfTheHeap();

}  // namespace eng
