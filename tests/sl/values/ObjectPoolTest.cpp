#include "sl/values/ObjectPool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include "sl/SLLimits.h"

using namespace vt;

namespace {

// Each test runs on a thread of its own, so that it starts with an empty pool.
template <class F>
void OnFreshThread(F&& Body) {
  std::thread(std::forward<F>(Body)).join();
}

std::size_t BlocksPerSlab(std::size_t Size) { return kSlabSize / Size; }

// Blocks of several classes, made in turns, lie in address order within each class
// (but at slab ends) and never overlap: each keeps the bytes written into it.
TEST(ObjectPool, BlocksOfAClassFollowEachOtherAndKeepTheirContents) {
  OnFreshThread([] {
    const std::size_t sizes[] = {24, 64, 96, 128, kPooledObjectSize};
    constexpr std::size_t kEach = 5000;
    std::vector<std::vector<char*>> blocks(std::size(sizes));
    for (std::size_t i = 0; i < kEach; ++i)
      for (std::size_t c = 0; c < std::size(sizes); ++c) {
        auto* block = static_cast<char*>(sl_pool::Allocate(sizes[c]));
        std::memset(block, static_cast<int>(i * 7 + c), sizes[c]);
        blocks[c].push_back(block);
      }
    for (std::size_t c = 0; c < std::size(sizes); ++c) {
      const std::size_t step = (sizes[c] + kPooledObjectGranule - 1) / kPooledObjectGranule * kPooledObjectGranule;
      std::size_t jumps = 0;
      for (std::size_t i = 0; i < kEach; ++i) {
        const auto expected = static_cast<char>(i * 7 + c);
        EXPECT_EQ(std::count(blocks[c][i], blocks[c][i] + sizes[c], expected), static_cast<long>(sizes[c]));
        if (i > 0 && blocks[c][i] != blocks[c][i - 1] + step) ++jumps;
      }
      EXPECT_LE(jumps, kEach / (BlocksPerSlab(step) - 1)) << sizes[c];
    }
    for (auto& list : blocks)
      for (char* block : list) sl_pool::Free(block);
    EXPECT_EQ(sl_pool::Counts().Slabs, std::size(sizes));  // each class keeps the one it takes from
    EXPECT_EQ(sl_pool::Counts().EmptySlabs, kEmptySlabsKept);
  });
}

// Slabs emptied in any order hand their blocks out in address order again, and no more
// slabs are taken than before.
TEST(ObjectPool, EmptiedSlabsStartOverInAddressOrder) {
  OnFreshThread([] {
    constexpr std::size_t kSize = 32;
    const std::size_t count = 3 * BlocksPerSlab(kSize);
    std::vector<void*> blocks(count);
    for (void*& block : blocks) block = sl_pool::Allocate(kSize);
    const std::size_t slabs = sl_pool::Counts().Slabs;
    std::shuffle(blocks.begin(), blocks.end(), std::mt19937(7));
    for (void* block : blocks) sl_pool::Free(block);
    for (void*& block : blocks) block = sl_pool::Allocate(kSize);
    EXPECT_EQ(sl_pool::Counts().Slabs, slabs);
    std::size_t jumps = 0;
    for (std::size_t i = 1; i < count; ++i)
      if (static_cast<char*>(blocks[i]) != static_cast<char*>(blocks[i - 1]) + kSize) ++jumps;
    EXPECT_LE(jumps, slabs - 1);
    for (void* block : blocks) sl_pool::Free(block);
  });
}

// Blocks freed here and there in full slabs are taken again before any new slab.
TEST(ObjectPool, FreedBlocksAreTakenBeforeNewSlabs) {
  OnFreshThread([] {
    constexpr std::size_t kSize = 64;
    std::vector<void*> blocks(4 * BlocksPerSlab(kSize));
    for (void*& block : blocks) block = sl_pool::Allocate(kSize);
    const std::size_t slabs = sl_pool::Counts().Slabs;
    for (std::size_t i = 0; i < blocks.size(); i += 2) sl_pool::Free(blocks[i]);
    for (std::size_t i = 0; i < blocks.size(); i += 2) blocks[i] = sl_pool::Allocate(kSize);
    EXPECT_EQ(sl_pool::Counts().Slabs, slabs);
    std::vector<void*> sorted = blocks;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
    for (void* block : blocks) sl_pool::Free(block);
    EXPECT_EQ(sl_pool::Counts().Slabs, 1u);
  });
}

// A block freed on a thread that did not make it (against the rule) is left alone: the
// freeing thread's pool does not take it, and its own thread's pool stays whole.
TEST(ObjectPool, ABlockFreedByAnotherThreadStaysUnused) {
  OnFreshThread([] {
    void* kept = sl_pool::Allocate(32);
    void* foreign = sl_pool::Allocate(32);
    OnFreshThread([foreign] {
      sl_pool::Free(foreign);
      void* own = sl_pool::Allocate(32);
      EXPECT_NE(own, foreign);
      sl_pool::Free(own);
    });
    void* next = sl_pool::Allocate(32);
    EXPECT_NE(next, foreign);
    EXPECT_NE(next, kept);
    for (void* block : {kept, next}) sl_pool::Free(block);
  });
}

}  // namespace
