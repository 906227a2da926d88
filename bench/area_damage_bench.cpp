// The area damage run over 200 receivers around the point.

#include <bit>
#include <cstdint>
#include <string>

#include <benchmark/benchmark.h>

#include "rules/ruleset/rule_set.h"
#include "rules/warhead_type.h"
#include "sim/combat/damage_area.h"
#include "sim/entity_store/entity_store.h"
#include "sim/game_entity/game_entity.h"
#include "sim/occupancy/occupancy_grid.h"
#include "sim/world/simulation.h"

namespace {

using sim::entity_store::EntityCategory;
using sim::entity_store::GameEntity;
using sim::world::Simulation;

// Times one area damage call on a world of 200 tanks standing around the blast point. Rules and
// world are built once, and the loop strikes the same tanks again and again, so health lost in one
// iteration stays lost in the next. The neighbour object answers the questions the call puts to
// the rest of the game as plainly as it can: no houses are allied, deletions are dropped and there
// is no decision object.
class QuietNeighbours final : public sim::combat::damage_area::AreaDamageNeighbours {
 public:
  bool allied(const Simulation&, sim::intern::InternedId, sim::intern::InternedId) override { return false; }
  void queue_deletion(Simulation&, std::uint8_t, std::uint64_t) override {}
  sim::combat::damage_incoming::IncomingDamageDecisions* incoming_decisions() override { return nullptr; }
};

void BM_AreaDamage200Receivers(benchmark::State& state) {
  rules::ruleset::RuleSet rules;
  rules::object_type::ObjectType tank;
  tank.category = rules::object_type::ObjectCategory::Vehicle;
  tank.id = "TANK";
  tank.name = "TANK";
  // High enough to outlast the run: at 100 points a blast it takes 20,000,000 blasts to use up. It
  // still fits a signed 32-bit number.
  tank.role.strength = 2000000000;
  rules.objects.push_back(tank);
  rules.type_handles.insert_or_assign("TANK", rules.issue<rules::ruleset::TypeHandle>(0));
  rules::warhead_type::WarheadType he;
  he.name = "HE";
  // The spread of 12 cells takes in the whole block of tanks, whose farthest cell is about 9.9
  // cells from the blast.
  he.cell_spread = rules::warhead_type::WarheadType::F64::from_bits(std::bit_cast<std::uint64_t>(12.0));
  he.percent_at_max = rules::warhead_type::WarheadType::F64::from_bits(std::bit_cast<std::uint64_t>(0.25));
  rules.warhead_names.insert_or_assign("HE", rules.issue<rules::ruleset::WarheadHandle>(0));
  rules.warheads.push_back(he);

  Simulation world = Simulation::construct({.seed = 1, .map_width = 64, .map_height = 64});
  const auto house = world.interner.intern("HouseA");
  const auto type = world.interner.intern("TANK");
  for (std::uint64_t id = 1; id <= 200; ++id) {
    // Gives each id its own cell, 15 to a row: id 1 stands on (21, 20) and id 200 on (25, 33).
    auto e = GameEntity::new_at_frame_from_constructor_word(id, static_cast<std::int32_t>(id), 20 + id % 15,
                                                            20 + id / 15, 0, 0, house, tank.role.strength, type,
                                                            EntityCategory::Unit, 0, 5, false, 0, 0);
    e.lifecycle.in_limbo = false;
    // The grid entry reads the position from the record, so it must come before the record is
    // moved into the store.
    world.substrate.occupancy.add(e.position.rx, e.position.ry, id, sim::movement::locomotor::MovementLayer::Ground,
                                  std::nullopt, false);
    world.substrate.store.insert_with_hot(std::move(e), sim::entity_store::HotRow{});
  }
  QuietNeighbours neighbours;
  const sim::combat::damage_area::DamageSource source{
      .house = std::nullopt, .attacker = 0, .warhead = world.interner.intern("HE")};
  for (auto _ : state) {
    // Adding 128 to a multiple of 256 aims at the middle of cell (27, 26).
    auto result = sim::combat::damage_area::apply_area_damage(world, rules, {27 * 256 + 128, 26 * 256 + 128, 0}, 100,
                                                              he, source, neighbours);
    benchmark::DoNotOptimize(result);
  }
  state.SetItemsProcessed(state.iterations() * 200);
}
BENCHMARK(BM_AreaDamage200Receivers)->Unit(benchmark::kMicrosecond);

}  // namespace
