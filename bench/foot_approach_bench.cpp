// One foot approach plan: a vehicle out of range of its target, taking the
// first ring candidate, and exhausting its three rings with every neighbour
// walked before the fallback.

#include <benchmark/benchmark.h>

#include "../core/tests/foot_approach_fakes.h"
#include "sim/movement/foot_approach.h"

namespace {

using namespace foot_approach_fakes;

void run(benchmark::State& state, const FakeView& view) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(plan_foot_approach_readonly(view, PlanMemos{}, ApproachBounds{3, 4}, {1, 1, 1}));
  }
}

void BM_ApproachPlanFirstCandidate(benchmark::State& state) { run(state, duel()); }

void BM_ApproachPlanExhausted(benchmark::State& state) {
  FakeView view = duel();
  view.passability = [](std::int32_t, std::int32_t) { return std::uint8_t{2}; };
  run(state, view);
}

BENCHMARK(BM_ApproachPlanFirstCandidate)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ApproachPlanExhausted)->Unit(benchmark::kMicrosecond);

}  // namespace
