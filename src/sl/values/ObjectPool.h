// The memory of small SL objects: per-thread slabs, each holding blocks of one size
// class. Scripts create and drop a value per operation, and a decoded text is millions
// of small values; malloc and free would cost more than either. A slab hands out its
// blocks in address order while it has never-used room, so values made one after the
// other lie side by side (an encoder's walk over them then reads memory in order), and
// a slab all of whose blocks are free starts over in order. Only the thread that made
// a block may free it, as SL values live and die on one thread.
#pragma once

#include <cstddef>

namespace vt::sl_pool {

// A block of at least Size bytes (at most kPooledObjectSize).
void* Allocate(std::size_t Size);
// Gives back a block that Allocate handed out.
void Free(void* Block);

// What the calling thread's pool holds, for tests: slabs taken by a size class (each
// class keeps the one it takes blocks from, even when empty), and empty ones kept.
struct TPoolCounts {
  std::size_t Slabs = 0;
  std::size_t EmptySlabs = 0;
};
TPoolCounts Counts();

}  // namespace vt::sl_pool
