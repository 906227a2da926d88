// The target scans of one object pass computed ahead: 1,000 tanks, two
// armies interleaved in rows on a 200 x 200 map, each asking the passive
// scan, serially and with 3 helpers of the worker pool. The helpers must
// give the serial answers, entry for entry (counter "equal").

#include <algorithm>
#include <cstdint>
#include <variant>
#include <vector>

#include <benchmark/benchmark.h>

#include "armed_tanks.h"

#include "sim/intern/rule_set_types.h"
#include "sim/object_pass/techno_ai/scan_batch.h"
#include "sim/parallel/worker_pool.h"
#include "sim/world/simulation.h"

namespace {

using sim::world::Simulation;
namespace sb = sim::world::techno_ai::scan_batch;

constexpr int kTanks = 1000;

Simulation armies(const rules::ruleset::RuleSet& rules) {
  Simulation world = Simulation::construct({.seed = 1, .map_width = 200, .map_height = 200});
  for (int i = 0; i < kTanks; ++i) {
    const int row = i / 25;
    const auto x = static_cast<std::uint16_t>(50 + (i % 25) * 2 + (row % 2));
    const auto y = static_cast<std::uint16_t>(50 + row);
    armed_tanks::add_tank(world, static_cast<std::uint64_t>(1 + i), x, y, row % 2 == 0 ? "Alpha" : "Beta");
  }
  world.interner.bind_types(sim::intern::rule_set_types::RuleSetTypes(rules));
  return world;
}

std::vector<sb::ScanAsk> asks() {
  std::vector<sb::ScanAsk> out;
  for (int i = 0; i < kTanks; ++i) out.push_back({static_cast<std::uint64_t>(1 + i), {.kind = 0}, std::nullopt});
  return out;
}

// The found target of each kept answer, in entry order.
std::vector<std::uint64_t> targets(const std::vector<sb::ScanEntry>& entries) {
  std::vector<std::uint64_t> out;
  for (const sb::ScanEntry& e : entries) {
    const auto& t = e.answer->outcome.target;
    const auto* entity = t ? std::get_if<sim::combat::attack_target::EntityTarget>(&*t) : nullptr;
    out.push_back(e.id << 20 | (entity != nullptr ? entity->id : 0));
  }
  return out;
}

void scans(benchmark::State& state, std::size_t helpers) {
  const auto rules = armed_tanks::armed_rules();
  const Simulation world = armies(*rules);
  const std::vector<sb::ScanAsk> batch = asks();
  const std::vector<std::uint64_t> serial = targets(sb::compute_scans(world, *rules, batch, false));
  auto pool = sim::parallel::WorkerPool::build({.threads = std::max<std::size_t>(helpers, 1)});
  if (!pool) {
    state.SkipWithError("no worker pool");
    return;
  }
  sim::parallel::PoolOverride use(**pool, helpers, sim::parallel::Dispatch::Always);
  std::vector<sb::ScanEntry> last;
  for (auto _ : state) {
    last = sb::compute_scans(world, *rules, batch, false);
    benchmark::DoNotOptimize(last.data());
  }
  state.counters["answers"] = static_cast<double>(last.size());
  state.counters["equal"] = targets(last) == serial ? 1 : 0;
}

void BM_ScanBatch1000Serial(benchmark::State& state) { scans(state, 0); }
BENCHMARK(BM_ScanBatch1000Serial)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ScanBatch1000ThreeHelpers(benchmark::State& state) { scans(state, 3); }
BENCHMARK(BM_ScanBatch1000ThreeHelpers)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
