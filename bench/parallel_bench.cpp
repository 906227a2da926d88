// map_indices over 1,000,000 items (and 2,000, a pass of the object pass's
// size) beside a plain serial loop and oneTBB's
// parallel_for writing into a result of n items, with the caller alone and
// with 1, 3 and 7 helpers (oneTBB: an arena of the same number of threads).
// Ours runs on a pool of the production shape (3 workers, 8 MiB stacks), or
// of 7 workers for 7 helpers. Two kinds of items: cheap ones (a few
// instructions, where the hand-out and the result's memory dominate) and
// ones of about 65 ns. Run under `taskset -c N` for one processor.

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "sim/parallel/operations.h"

#ifdef TILMARK_BENCH_TBB
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>
#endif

namespace {

constexpr std::size_t kItems = 1'000'000;
constexpr std::size_t kSmallPass = 2'000;

constexpr auto cheap = [](std::size_t i) {
  std::uint64_t x = i * 0x9E3779B97F4A7C15ull;
  return x ^ (x >> 31);
};

constexpr auto heavier = [](std::size_t i) {
  std::uint64_t x = i;
  for (int round = 0; round < 26; ++round) {
    x *= 0x9E3779B97F4A7C15ull;
    x ^= x >> 31;
  }
  return x;
};

sim::parallel::WorkerPool& bench_pool(std::size_t helpers) {
  static auto* production = sim::parallel::WorkerPool::build(sim::parallel::worker_pool()).value().release();
  static auto* wide = [] {
    sim::parallel::PoolConfig config = sim::parallel::worker_pool();
    config.threads = 7;
    return sim::parallel::WorkerPool::build(config).value().release();
  }();
  return helpers <= production->thread_count() ? *production : *wide;
}

template <class F>
void ours(benchmark::State& state, const F& f, std::size_t items = kItems) {
  const auto helpers = static_cast<std::size_t>(state.range(0));
  sim::parallel::PoolOverride over(bench_pool(helpers), helpers);
  for (auto _ : state) {
    auto out = sim::parallel::map_indices(items, f);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * items));
}

template <class F>
void serial(benchmark::State& state, const F& f, std::size_t items = kItems) {
  for (auto _ : state) {
    std::vector<std::uint64_t> out;
    out.reserve(items);
    for (std::size_t i = 0; i < items; ++i) out.push_back(f(i));
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * items));
}

#ifdef TILMARK_BENCH_TBB
template <class F>
void tbb_peer(benchmark::State& state, const F& f) {
  tbb::task_arena arena(static_cast<int>(state.range(0)) + 1);
  for (auto _ : state) {
    std::vector<std::uint64_t> out(kItems);
    arena.execute([&] {
      tbb::parallel_for(tbb::blocked_range<std::size_t>(0, kItems), [&](const tbb::blocked_range<std::size_t>& r) {
        for (std::size_t i = r.begin(); i < r.end(); ++i) out[i] = f(i);
      });
    });
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kItems));
}
#endif

void BM_MapIndicesCheap(benchmark::State& state) { ours(state, cheap); }
void BM_MapIndicesHeavier(benchmark::State& state) { ours(state, heavier); }
void BM_SerialLoopCheap(benchmark::State& state) { serial(state, cheap); }
void BM_SerialLoopHeavier(benchmark::State& state) { serial(state, heavier); }

void helper_counts(benchmark::internal::Benchmark* b) {
  b->ArgName("helpers")->Arg(0)->Arg(1)->Arg(3)->Arg(7)->Unit(benchmark::kMicrosecond)->UseRealTime();
}

BENCHMARK(BM_MapIndicesCheap)->Apply(helper_counts);
BENCHMARK(BM_SerialLoopCheap)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_MapIndicesHeavier)->Apply(helper_counts);
BENCHMARK(BM_SerialLoopHeavier)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_MapIndicesSmallPass(benchmark::State& state) { ours(state, heavier, kSmallPass); }
void BM_SerialLoopSmallPass(benchmark::State& state) { serial(state, heavier, kSmallPass); }
BENCHMARK(BM_MapIndicesSmallPass)->Apply(helper_counts);
BENCHMARK(BM_SerialLoopSmallPass)->Unit(benchmark::kMicrosecond)->UseRealTime();

#ifdef TILMARK_BENCH_TBB
void BM_TbbParallelForCheap(benchmark::State& state) { tbb_peer(state, cheap); }
void BM_TbbParallelForHeavier(benchmark::State& state) { tbb_peer(state, heavier); }
BENCHMARK(BM_TbbParallelForCheap)->Apply(helper_counts);
BENCHMARK(BM_TbbParallelForHeavier)->Apply(helper_counts);
#endif

}  // namespace
