// The greatest-threat scans of one frame: 500 tanks of one house scanning
// 500 tanks of another, the two armies interleaved in rows one cell apart
// on a 200 x 200 map. The range scan walks the rings of each scanner's
// reach; the list scan scores every stored enemy (on the worker pool past
// 256 candidates).

#include <cstdint>
#include <memory>
#include <string_view>

#include <benchmark/benchmark.h>

#include "rules/object_type.h"
#include "rules/ruleset/rule_set.h"
#include "rules/warhead_type.h"
#include "rules/weapon_type.h"
#include "sim/combat/greatest_threat.h"
#include "sim/game_entity.h"
#include "sim/movement/locomotor.h"
#include "sim/world/simulation.h"

namespace {

using sim::world::Simulation;
namespace gt = sim::combat::greatest_threat;

constexpr int kPerHouse = 500;

std::shared_ptr<rules::ruleset::RuleSet> armed_rules() {
  auto rules = std::make_shared<rules::ruleset::RuleSet>();
  rules::warhead_type::WarheadType warhead;
  warhead.name = "AP";
  rules->warheads.push_back(warhead);
  rules->warhead_names.insert_or_assign("AP", rules->issue<rules::ruleset::WarheadHandle>(0));
  rules::weapon_type::WeaponType cannon;
  cannon.name = "Cannon";
  cannon.rof = 20;
  cannon.damage = 50;
  cannon.range_leptons = 6 * 256;
  cannon.warhead = "AP";
  rules->weapons.push_back(cannon);
  rules->weapon_names.insert_or_assign("Cannon", rules->issue<rules::ruleset::WeaponHandle>(0));
  rules::object_type::ObjectType tank;
  tank.category = rules::object_type::ObjectCategory::Vehicle;
  tank.id = "TANK";
  tank.role.strength = 300;
  tank.weapon_names[0] = "Cannon";
  tank.projected.weapon_count = 1;
  rules->objects.push_back(tank);
  rules->type_handles.insert_or_assign("TANK", rules->issue<rules::ruleset::TypeHandle>(0));
  return rules;
}

void add_tank(Simulation& world, std::uint64_t id, std::uint16_t x, std::uint16_t y, std::string_view owner) {
  sim::entity_store::GameEntity e;
  e.stable_id = id;
  e.category = sim::entity_store::EntityCategory::Unit;
  e.owner = world.interner.intern(owner);
  e.type_ref = world.interner.intern("TANK");
  e.health.current = 300 - static_cast<std::int32_t>(id % 7);
  e.lifecycle.object_alive = true;
  e.lifecycle.in_limbo = false;
  e.lifecycle.cell_marked = true;
  e.position.rx = x;
  e.position.ry = y;
  world.substrate.store.insert_with_hot(std::move(e), sim::entity_store::HotRow{});
  world.substrate.occupancy.add(x, y, id, sim::movement::locomotor::MovementLayer::Ground, std::nullopt, false);
}

// Alpha on even rows, Beta on odd rows, 25 tanks a row two cells apart.
Simulation armies() {
  Simulation world = Simulation::construct({.seed = 1, .map_width = 200, .map_height = 200});
  for (int i = 0; i < 2 * kPerHouse; ++i) {
    const int row = i / 25;
    const auto x = static_cast<std::uint16_t>(50 + (i % 25) * 2 + (row % 2));
    const auto y = static_cast<std::uint16_t>(50 + row);
    add_tank(world, static_cast<std::uint64_t>(1 + i), x, y, row % 2 == 0 ? "Alpha" : "Beta");
  }
  return world;
}

void scan_all(benchmark::State& state, gt::ScanRequest request) {
  const auto rules = armed_rules();
  const Simulation world = armies();
  std::uint64_t found = 0;
  for (auto _ : state) {
    for (int i = 0; i < 2 * kPerHouse; ++i) {
      if ((i / 25) % 2 != 0) continue;
      const auto outcome = gt::greatest_threat_for_entity(world, *rules, static_cast<std::uint64_t>(1 + i), request);
      found += outcome.target.has_value() ? 1 : 0;
    }
  }
  state.counters["found_per_frame"] =
      benchmark::Counter(static_cast<double>(found) / static_cast<double>(state.iterations()));
}

void BM_RangeScan500x500(benchmark::State& state) { scan_all(state, {.kind = 0}); }
BENCHMARK(BM_RangeScan500x500)->Unit(benchmark::kMicrosecond);

void BM_ListScan500x500(benchmark::State& state) { scan_all(state, {.kind = 2}); }
BENCHMARK(BM_ListScan500x500)->Unit(benchmark::kMillisecond);

}  // namespace
