// The greatest-threat scans of one frame: 500 tanks of one house scanning
// 500 tanks of another, the two armies interleaved in rows one cell apart
// on a 200 x 200 map. The range scan walks the rings of each scanner's
// reach; the list scan scores every stored enemy (on the worker pool past
// 2048 candidates, so inline here).

#include <cstdint>
#include <memory>
#include <string_view>
#include <variant>

#include <benchmark/benchmark.h>

#include "armed_tanks.h"

#include "rules/object_type.h"
#include "rules/ruleset/rule_set.h"
#include "rules/warhead_type.h"
#include "rules/weapon_type.h"
#include "sim/combat/greatest_threat.h"
#include "sim/game_entity/game_entity.h"
#include "sim/game_entity/motion/locomotor.h"
#include "sim/world/simulation.h"

namespace {

using sim::world::Simulation;
namespace gt = sim::combat::greatest_threat;

constexpr int kPerHouse = 500;

using armed_tanks::armed_rules;

// Alpha on even rows, Beta on odd rows, 25 tanks a row two cells apart.
Simulation armies() {
  Simulation world = Simulation::construct({.seed = 1, .map_width = 200, .map_height = 200});
  for (int i = 0; i < 2 * kPerHouse; ++i) {
    const int row = i / 25;
    const auto x = static_cast<std::uint16_t>(50 + (i % 25) * 2 + (row % 2));
    const auto y = static_cast<std::uint16_t>(50 + row);
    armed_tanks::add_tank(world, static_cast<std::uint64_t>(1 + i), x, y, row % 2 == 0 ? "Alpha" : "Beta");
  }
  return world;
}

void scan_all(benchmark::State& state, gt::ScanRequest request) {
  const auto rules = armed_rules();
  const Simulation world = armies();
  std::uint64_t found = 0;
  // The chosen targets of one frame, weighted by scanner, to compare builds.
  std::uint64_t choices = 0;
  for (auto _ : state) {
    choices = 0;
    for (int i = 0; i < 2 * kPerHouse; ++i) {
      if ((i / 25) % 2 != 0) continue;
      const auto outcome = gt::greatest_threat_for_entity(world, *rules, static_cast<std::uint64_t>(1 + i), request);
      found += outcome.target.has_value() ? 1 : 0;
      if (const auto* target =
              outcome.target ? std::get_if<sim::combat::attack_target::EntityTarget>(&*outcome.target) : nullptr) {
        choices += target->id * static_cast<std::uint64_t>(1 + i);
      }
    }
  }
  state.counters["found_per_frame"] =
      benchmark::Counter(static_cast<double>(found) / static_cast<double>(state.iterations()));
  state.counters["choice_sum"] = benchmark::Counter(static_cast<double>(choices));
}

void BM_RangeScan500x500(benchmark::State& state) { scan_all(state, {.kind = 0}); }
BENCHMARK(BM_RangeScan500x500)->Unit(benchmark::kMicrosecond);

void BM_ListScan500x500(benchmark::State& state) { scan_all(state, {.kind = 2}); }
BENCHMARK(BM_ListScan500x500)->Unit(benchmark::kMillisecond);

}  // namespace
