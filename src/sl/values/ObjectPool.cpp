// Slabs of small SL objects; see ObjectPool.h.
#include "sl/values/ObjectPool.h"

#include <cstdint>
#include <new>
#include <utility>

#include "sl/SLLimits.h"

namespace vt::sl_pool {

namespace {

constexpr std::size_t kSizeClasses = kPooledObjectSize / kPooledObjectGranule;

std::size_t SizeClass(std::size_t Size) { return (Size + kPooledObjectGranule - 1) / kPooledObjectGranule - 1; }
std::size_t BlockSize(std::size_t Class) { return (Class + 1) * kPooledObjectGranule; }

struct THeap;

// A slab's header, at its start (slabs are aligned to their size, so a block finds its
// slab by its address); its blocks follow.
struct alignas(kPooledObjectGranule) TSlab {
  THeap* Owner;  // nil once its thread has ended with blocks of it still in use
  void* FreeBlocks;  // linked through their first bytes
  char* Fresh;  // never used room, up to End
  char* End;
  TSlab* Prev;  // in the list of its class's slabs with free blocks, or of empty slabs
  TSlab* Next;
  std::uint32_t Used;  // blocks handed out
  std::uint32_t Class;
  bool Listed;  // in its class's list

  char* FirstBlock() { return reinterpret_cast<char*>(this + 1); }
};
static_assert(kSlabSize % alignof(TSlab) == 0 && (kSlabSize & (kSlabSize - 1)) == 0);

struct TClassSlabs {
  TSlab* Current;  // where blocks are taken from
  TSlab* Partial;  // other slabs with free blocks, each Listed
};

// A plain value, so that reaching it costs no check whether it was set up yet.
struct THeap {
  TClassSlabs Classes[kSizeClasses];
  TSlab* Empty;  // kept for reuse, linked through Next
  std::size_t EmptyCount;
  std::size_t Slabs;
  bool Owned;  // its end is tied to the thread's
};
constinit thread_local THeap Heap __attribute__((tls_model("initial-exec"))) = {};

TSlab* SlabOf(void* Block) {
  return reinterpret_cast<TSlab*>(reinterpret_cast<std::uintptr_t>(Block) & ~(std::uintptr_t{kSlabSize} - 1));
}

void ReleaseSlab(TSlab* Slab) { ::operator delete(Slab, std::align_val_t{kSlabSize}); }

// Gives back what the thread's pool holds when the thread ends. Slabs with blocks still
// in use (a fault of their holders) stay, disowned.
struct THeapOwner {
  ~THeapOwner() {
    while (Heap.Empty) ReleaseSlab(std::exchange(Heap.Empty, Heap.Empty->Next));
    Heap.EmptyCount = 0;
    for (TClassSlabs& slabs : Heap.Classes) {
      for (TSlab* s = slabs.Partial; s; s = s->Next) s->Owner = nullptr;
      if (TSlab* current = std::exchange(slabs.Current, nullptr); current && current->Used == 0)
        ReleaseSlab(current);
      else if (current)
        current->Owner = nullptr;
      slabs.Partial = nullptr;
    }
  }
};

[[gnu::noinline]] void OwnHeap() {
  static thread_local THeapOwner owner;
  (void)owner;
  Heap.Owned = true;
}

void Link(TClassSlabs& Slabs, TSlab* Slab) {
  Slab->Prev = nullptr;
  Slab->Next = Slabs.Partial;
  if (Slabs.Partial) Slabs.Partial->Prev = Slab;
  Slabs.Partial = Slab;
  Slab->Listed = true;
}

void Unlink(TClassSlabs& Slabs, TSlab* Slab) {
  (Slab->Prev ? Slab->Prev->Next : Slabs.Partial) = Slab->Next;
  if (Slab->Next) Slab->Next->Prev = Slab->Prev;
  Slab->Listed = false;
}

// All its blocks free: handed out in address order again.
void Restart(TSlab* Slab) {
  Slab->FreeBlocks = nullptr;
  Slab->Fresh = Slab->FirstBlock();
}

TSlab* NewSlab(std::size_t Class) {
  if (!Heap.Owned) OwnHeap();
  TSlab* slab = Heap.Empty;
  if (slab) {
    Heap.Empty = slab->Next;
    --Heap.EmptyCount;
  } else {
    slab = static_cast<TSlab*>(::operator new(kSlabSize, std::align_val_t{kSlabSize}));
  }
  ++Heap.Slabs;
  slab->Owner = &Heap;
  slab->Class = static_cast<std::uint32_t>(Class);
  slab->Used = 0;
  slab->Listed = false;
  Restart(slab);
  const std::size_t size = BlockSize(Class);
  slab->End = slab->FirstBlock() + (kSlabSize - sizeof(TSlab)) / size * size;
  return slab;
}

// Kept for the next slab of any class, up to kEmptySlabsKept; beyond, given back.
void Retire(TSlab* Slab) {
  --Heap.Slabs;
  if (Heap.EmptyCount >= kEmptySlabsKept) return ReleaseSlab(Slab);
  Slab->Next = Heap.Empty;
  Heap.Empty = Slab;
  ++Heap.EmptyCount;
}

void* TakeBlock(TSlab* Slab, std::size_t Size) {
  ++Slab->Used;
  if (void* block = Slab->FreeBlocks) {
    Slab->FreeBlocks = *static_cast<void**>(block);
    return block;
  }
  char* block = Slab->Fresh;
  Slab->Fresh += Size;
  return block;
}

bool HasRoom(const TSlab* Slab, std::size_t Size) {
  return Slab->FreeBlocks || static_cast<std::size_t>(Slab->End - Slab->Fresh) >= Size;
}

// The current slab is full: the next with free blocks takes its place, or a new one.
// The full one is listed again once a block of it is freed.
[[gnu::noinline]] void* AllocateFromNextSlab(std::size_t Class) {
  TClassSlabs& slabs = Heap.Classes[Class];
  TSlab* slab = slabs.Partial;
  if (slab)
    Unlink(slabs, slab);
  else
    slab = NewSlab(Class);
  slabs.Current = slab;
  return TakeBlock(slab, BlockSize(Class));
}

}  // namespace

void* Allocate(std::size_t Size) {
  const std::size_t c = SizeClass(Size);
  TSlab* slab = Heap.Classes[c].Current;
  if (slab && HasRoom(slab, BlockSize(c))) return TakeBlock(slab, BlockSize(c));
  return AllocateFromNextSlab(c);
}

void Free(void* Block) {
  TSlab* slab = SlabOf(Block);
  // Another thread's block (against the rule) or a block that outlived its thread: no
  // list of this thread may take it, so it stays unused.
  if (slab->Owner != &Heap) return;
  *static_cast<void**>(Block) = slab->FreeBlocks;
  slab->FreeBlocks = Block;
  --slab->Used;
  TClassSlabs& slabs = Heap.Classes[slab->Class];
  if (slab == slabs.Current) {
    if (slab->Used == 0) Restart(slab);
  } else if (slab->Used == 0) {
    if (slab->Listed) Unlink(slabs, slab);
    Retire(slab);
  } else if (!slab->Listed) {
    Link(slabs, slab);
  }
}

TPoolCounts Counts() { return {Heap.Slabs, Heap.EmptyCount}; }

}  // namespace vt::sl_pool
