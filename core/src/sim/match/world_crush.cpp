/*
 * Answers the cell-entry and crush questions from the live world and breaks the wall a crusher
 * rolls over. The questions about passengers, C4, trains and crushing resolve the object's type
 * through the rules at the time of asking, and a type that does not resolve ends in false or none.
 * destroy_overlay hands its cell to crush_wall_at, which runs the recursive wall damage on the
 * world's own grid with CrushWallSteps as its host. The recoil is a separate call that touches
 * only the unit's rocking state.
 */
#include "sim/match/world_crush.h"

#include "rules/object_type.h"
#include "rules/overlay_types.h"
#include "rules/ruleset/rule_set.h"
#include "sim/game_entity/game_entity.h"
#include "sim/match/world_overlays.h"
#include "sim/object_pass/building_infiltration.h"
#include "sim/superweapon/invulnerability.h"
#include "sim/terrain/overlay_walls.h"
#include "sim/world/map_stores.h"
#include "sim/world/navigation_caches.h"
#include "sim/world/overlay_mark_host.h"
#include "sim/world/simulation.h"
#include "sim/world/world_reads.h"
#include "util/ascii.h"

namespace sim::match::world_crush {

namespace {

using movement::per_cell::Cell;

// The wall steps of a crush: the world's wall buildings and changed cells,
// and the path and zone repair around each recalculated cell.
class CrushWallSteps final : public overlay_grid::WallTransactionHost {
 public:
  CrushWallSteps(world::Simulation& world, const rules::ruleset::RuleSet& rules)
      : world_(world), walls_(world, rules, nullptr) {}
  const overlay_grid::WallBuildings* wall_buildings() const override { return walls_.wall_buildings(); }
  void dirty_step(bool after, std::int32_t x, std::int32_t y) override { walls_.dirty_step(after, x, y); }
  // Unlike the other wall steps this one bypasses walls_: the passability change and the surviving
  // wall are folded into flags, and the repair runs on the world directly.
  void navigation_step(std::uint16_t x, std::uint16_t y, bool passability_changed, bool wall_kept) override {
    world::navigation_caches::repair_wall_damage_navigation_authorities(
        world_, x, y, world::navigation_caches::wall_navigation_flags(passability_changed, wall_kept));
  }
  void pointer_expired(const overlay_grid::WallPointerTarget&) override {}

 private:
  world::Simulation& world_;
  world::overlay_mark_host::WorldWallTransactions walls_;
};

}  // namespace

void crush_wall_at(world::Simulation& world, const rules::ruleset::RuleSet& rules, Cell cell) {
  auto& grid = world.map_stores->overlay_grid;
  const auto* overlays = rules.overlays.get();
  if (!grid || overlays == nullptr) return;
  auto* terrain = world.resolved_terrain ? &*world.resolved_terrain : nullptr;
  // The lookup may give no target for the cell, and then the wall damage is not started.
  const auto target = overlay_grid::native_runtime_overlay_cell_lookup(*grid, terrain, cell.x, cell.y);
  if (!target) return;
  CrushWallSteps steps(world, rules);
  overlay_grid::WallDamageResult discarded;
  // The damage gets the world's own scenario generator, so a number drawn here moves the random
  // sequence shared with the rest of the simulation. The result record is dropped; what lasts is
  // what changes in the grid, the terrain and through the steps.
  overlay_grid::damage_wall_recursive(*grid, *overlays, terrain, &steps, *target, -1, world.scenario_rng,
                                      kCrushRemovesBareCrushable, discarded);
}

intern::InternedId WorldCrush::intern_upper(const std::string& name) {
  // Folding the case first gives names that differ only in ASCII case one id: "Tank" and "TANK"
  // both intern as "TANK".
  return world_.interner.intern(util::ascii::uppercase(name));
}

std::optional<std::int32_t> WorldCrush::type_passengers(const game_entity::GameEntity& object) const {
  const auto* type = world::world_reads::type_named(world_, rules_, object);
  // None rather than 0, so a caller can tell an unresolved type from one that carries nobody.
  if (type == nullptr) return std::nullopt;
  return type->transport.passengers;
}

bool WorldCrush::has_c4(const game_entity::GameEntity& infantry) const {
  const auto* type = world::world_reads::type_named(world_, rules_, infantry);
  return type != nullptr && world::building_infiltration::holds_c4(infantry.veterancy_rank_value(), *type);
}

bool WorldCrush::is_train(const game_entity::GameEntity& object) const {
  const auto* type = world::world_reads::type_named(world_, rules_, object);
  return type != nullptr && type->movement.is_train;
}

bool WorldCrush::invulnerable(const game_entity::GameEntity& object, std::int32_t frame) const {
  return superweapon::invulnerability::is_invulnerable(object.invulnerability, frame);
}

bool WorldCrush::crushes_overlays(const game_entity::GameEntity& unit) const {
  using rules::object_type::Ability;
  const auto* type = world::world_reads::type_named(world_, rules_, unit);
  if (type == nullptr) return false;
  if (type->movement.crusher) return true;
  const std::int32_t rank = unit.veterancy_rank_value();
  // Rank 100 opens the veteran list and rank 200 adds the elite one. With Crusher only in the
  // elite list, rank 150 answers false and rank 200 true.
  if (rank < 100) return false;
  return type->veteran_abilities.has(Ability::Crusher) || (rank >= 200 && type->elite_abilities.has(Ability::Crusher));
}

std::optional<movement::per_cell::OverlayFacts> WorldCrush::overlay_at(Cell cell) const {
  const auto overlay = world_overlays::overlay_at(world_, cell.x, cell.y);
  if (!overlay || !rules_.overlays) return std::nullopt;
  const auto* flags = rules_.overlays->flags(static_cast<std::uint8_t>(*overlay));
  if (flags == nullptr) return std::nullopt;
  return movement::per_cell::OverlayFacts{flags->crushable, flags->wall, flags->crush_sound};
}

void WorldCrush::destroy_overlay(Cell cell) { crush_wall_at(world_, rules_, cell); }

void WorldCrush::overlay_crush_recoil(std::uint64_t unit) {
  game_entity::GameEntity* e = world_.substrate.store.get_mut(unit);
  if (e == nullptr) return;
  // A rocking state already present is kept, so the recoil acts on the unit's current motion
  // instead of starting from level.
  if (!e->rocking) e->rocking.emplace();
  e->rocking->recoil_after_overlay_crush();
}

}  // namespace sim::match::world_crush
