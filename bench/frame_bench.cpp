// One logic frame of an empty 200 × 200 world: the driver's 22 steps, the
// completion and the state hash folded on every frame (interval 1), with no
// step work behind the driver.

#include <cstdint>

#include <benchmark/benchmark.h>

#include "rules/ruleset/rule_set.h"
#include "sim/world/simulation.h"

namespace {

using sim::world::Simulation;

void BM_EmptyWorldFrame(benchmark::State& state) {
  const rules::ruleset::RuleSet rules;
  Simulation world = Simulation::construct({.seed = 1, .map_width = 200, .map_height = 200});
  for (auto _ : state) {
    auto output = world.advance_app_frame({}, rules, 22, false, {});
    benchmark::DoNotOptimize(output);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EmptyWorldFrame);

}  // namespace
