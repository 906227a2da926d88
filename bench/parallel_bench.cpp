// map_indices over 1,000,000 items (and 2,000, a pass of the object pass's
// size) beside two serial loops (appending to a reserved result, and writing
// by index into a result of n items) and oneTBB's parallel_for writing into
// a result of n items, with the caller alone and with 1, 3 and 7 helpers
// (oneTBB: an arena of the same number of threads). Ours runs on a pool of
// the production shape (3 workers, 8 MiB stacks), or of 7 workers for 7
// helpers, and enlists at most that many helpers: its dispatch gate chooses
// how many pay. Three kinds of items: under 1 ns (one mixing round, where the
// hand-out and the result's memory dominate), about 20 ns (26 rounds) and
// about 65 ns (55 rounds). Run under `taskset -c N` for one processor.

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

// Rounds of a dependent multiply-and-mix chain: about 0.8 ns each.
template <int kRounds>
constexpr auto mixed = [](std::size_t i) {
  std::uint64_t x = i;
  for (int round = 0; round < kRounds; ++round) {
    x *= 0x9E3779B97F4A7C15ull;
    x ^= x >> 31;
  }
  return x;
};
constexpr auto cheap = mixed<1>;
constexpr auto middling = mixed<26>;
constexpr auto heavier = mixed<55>;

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

template <class F>
void serial_by_index(benchmark::State& state, const F& f, std::size_t items = kItems) {
  for (auto _ : state) {
    std::vector<std::uint64_t> out(items);
    for (std::size_t i = 0; i < items; ++i) out[i] = f(i);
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
void BM_MapIndicesMiddling(benchmark::State& state) { ours(state, middling); }
void BM_MapIndicesHeavier(benchmark::State& state) { ours(state, heavier); }
void BM_SerialLoopCheap(benchmark::State& state) { serial(state, cheap); }
void BM_SerialLoopMiddling(benchmark::State& state) { serial(state, middling); }
void BM_SerialLoopHeavier(benchmark::State& state) { serial(state, heavier); }
void BM_SerialByIndexCheap(benchmark::State& state) { serial_by_index(state, cheap); }
void BM_SerialByIndexMiddling(benchmark::State& state) { serial_by_index(state, middling); }
void BM_SerialByIndexHeavier(benchmark::State& state) { serial_by_index(state, heavier); }

void helper_counts(benchmark::internal::Benchmark* b) {
  b->ArgName("helpers")->Arg(0)->Arg(1)->Arg(3)->Arg(7)->Unit(benchmark::kMicrosecond)->UseRealTime();
}

BENCHMARK(BM_MapIndicesCheap)->Apply(helper_counts);
BENCHMARK(BM_SerialLoopCheap)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_SerialByIndexCheap)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_MapIndicesMiddling)->Apply(helper_counts);
BENCHMARK(BM_SerialLoopMiddling)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_SerialByIndexMiddling)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_MapIndicesHeavier)->Apply(helper_counts);
BENCHMARK(BM_SerialLoopHeavier)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_SerialByIndexHeavier)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_MapIndicesSmallPass(benchmark::State& state) { ours(state, middling, kSmallPass); }
void BM_SerialLoopSmallPass(benchmark::State& state) { serial(state, middling, kSmallPass); }
BENCHMARK(BM_MapIndicesSmallPass)->Apply(helper_counts);
BENCHMARK(BM_SerialLoopSmallPass)->Unit(benchmark::kMicrosecond)->UseRealTime();

#ifdef TILMARK_BENCH_TBB
void BM_TbbParallelForCheap(benchmark::State& state) { tbb_peer(state, cheap); }
void BM_TbbParallelForMiddling(benchmark::State& state) { tbb_peer(state, middling); }
void BM_TbbParallelForHeavier(benchmark::State& state) { tbb_peer(state, heavier); }
BENCHMARK(BM_TbbParallelForCheap)->Apply(helper_counts);
BENCHMARK(BM_TbbParallelForMiddling)->Apply(helper_counts);
BENCHMARK(BM_TbbParallelForHeavier)->Apply(helper_counts);
#endif

}  // namespace
