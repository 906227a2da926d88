// map_indices over 1,000,000 cheap items on a pool of the production shape
// (3 workers, 8 MiB stacks), with the caller alone and with 1 and 3 helpers.
// With items this cheap the caller's serial merge (one move per item into a
// fresh result) costs as much as the items themselves.

#include <benchmark/benchmark.h>

#include <cstdint>

#include "sim/parallel/operations.h"

namespace {

sim::parallel::WorkerPool& bench_pool() {
  static auto* pool = sim::parallel::WorkerPool::build(sim::parallel::worker_pool()).value().release();
  return *pool;
}

void BM_MapIndicesMillion(benchmark::State& state) {
  sim::parallel::PoolOverride over(bench_pool(), static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    auto out = sim::parallel::map_indices(1'000'000, [](std::size_t i) {
      std::uint64_t x = i * 0x9E3779B97F4A7C15ull;
      return x ^ (x >> 31);
    });
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * 1'000'000);
}
BENCHMARK(BM_MapIndicesMillion)
    ->ArgName("helpers")
    ->Arg(0)
    ->Arg(1)
    ->Arg(3)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

// The same pass with about 100 ns of work per item, where the hand-out and
// the merge no longer dominate.
void BM_MapIndicesMillionHeavier(benchmark::State& state) {
  sim::parallel::PoolOverride over(bench_pool(), static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    auto out = sim::parallel::map_indices(1'000'000, [](std::size_t i) {
      std::uint64_t x = i;
      for (int round = 0; round < 64; ++round) {
        x *= 0x9E3779B97F4A7C15ull;
        x ^= x >> 31;
      }
      return x;
    });
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * 1'000'000);
}
BENCHMARK(BM_MapIndicesMillionHeavier)
    ->ArgName("helpers")
    ->Arg(0)
    ->Arg(1)
    ->Arg(3)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

}  // namespace
