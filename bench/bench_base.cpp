#include "base/data_allocator.h"
#include "base/hash.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

void BM_HashWords(benchmark::State &state) {
  const size_t n = static_cast<size_t>(state.range(0));
  std::vector<uint32_t> words(n);
  for (size_t i = 0; i < n; ++i)
    words[i] = static_cast<uint32_t>(i * 2654435761u);
  uint32_t seed = 0;
  for (auto _ : state) {
    seed = base::hashWords(words.data(), n, seed);
    benchmark::DoNotOptimize(seed);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(n * sizeof(uint32_t)));
}
BENCHMARK(BM_HashWords)->Arg(1)->Arg(4)->Arg(8)->Arg(9)->Arg(17)->Arg(64)->Arg(256)->Arg(1024);

// Allocate a batch of blocks of one size, then free them in allocation order
// (each block but the last goes on the free list; the next round reuses
// them).
void BM_DataAllocatorAllocateFree(benchmark::State &state) {
  const uint32_t words = static_cast<uint32_t>(state.range(0));
  const size_t batch = 1024;
  base::DataAllocator allocator;
  std::vector<uint32_t *> blocks(batch);
  for (auto _ : state) {
    for (size_t i = 0; i < batch; ++i) {
      blocks[i] = allocator.allocate(words);
      blocks[i][0] = static_cast<uint32_t>(i);
    }
    for (size_t i = 0; i < batch; ++i)
      allocator.deallocate(blocks[i], words);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(batch));
}
BENCHMARK(BM_DataAllocatorAllocateFree)->Arg(1)->Arg(2)->Arg(16)->Arg(100);

// Last-in first-out pairs: every free rolls the cut point back.
void BM_DataAllocatorBumpRollBack(benchmark::State &state) {
  base::DataAllocator allocator;
  for (auto _ : state) {
    uint32_t *p = allocator.allocate(8);
    benchmark::DoNotOptimize(p);
    allocator.deallocate(p, 8);
  }
}
BENCHMARK(BM_DataAllocatorBumpRollBack);

// Mixed sizes through the plain callback pair, as the zone encoder uses it.
void BM_DataAllocatorCallbacks(benchmark::State &state) {
  base::DataAllocator allocator;
  base::AllocatorRecord record = {&allocator, base::dataAllocatorAllocate, base::dataAllocatorFree};
  std::vector<uint32_t *> blocks(256);
  for (auto _ : state) {
    for (size_t i = 0; i < blocks.size(); ++i)
      blocks[i] = record.allocateBlock(uint32_t(1 + i % 7), record.context);
    for (size_t i = 0; i < blocks.size(); i += 2)
      record.freeBlock(blocks[i], uint32_t(1 + i % 7), record.context);
    for (size_t i = 1; i < blocks.size(); i += 2)
      record.freeBlock(blocks[i], uint32_t(1 + i % 7), record.context);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(blocks.size()));
}
BENCHMARK(BM_DataAllocatorCallbacks);

} // namespace
