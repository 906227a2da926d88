/*
 * Takes an attack target away from all entities that hold it. One scan walks the ids in the store,
 * a predicate compares each held target with the given one, and a match has its target reset and
 * its names_unread flag raised.
 */
#include "sim/lifecycle/targeting.h"

#include <variant>

#include "sim/object_pass/techno_ai/scan_batch.h"
#include "sim/world/simulation.h"

namespace sim::world::lifecycle {

namespace {

using combat::attack_target::CellTarget;
using combat::attack_target::TargetKind;

// Coordinates are cut to signed 16 bits before the lookup, so x 65541 is looked up as 5.
bool same_cell(const map::resolved_terrain::grid::ResolvedTerrainGrid& terrain, CellTarget a, CellTarget b) {
  const auto ia = terrain.native_fixed_cell_index(static_cast<std::int16_t>(a.x), static_cast<std::int16_t>(a.y));
  const auto ib = terrain.native_fixed_cell_index(static_cast<std::int16_t>(b.x), static_cast<std::int16_t>(b.y));
  return ia == ib;
}

}  // namespace

bool listener_targets(const entity_store::EntityStore& store,
                      const map::resolved_terrain::grid::ResolvedTerrainGrid* terrain, std::uint64_t id,
                      const TargetKind& target) {
  const auto* entity = store.get(id);
  if (entity == nullptr || !entity->attack_target.target) return false;
  const TargetKind& held = *entity->attack_target.target;
  const auto* held_cell = std::get_if<CellTarget>(&held);
  const auto* cell = std::get_if<CellTarget>(&target);
  if (terrain != nullptr && held_cell != nullptr && cell != nullptr) return same_cell(*terrain, *held_cell, *cell);
  // Reached without a grid or when either side is an entity; an entity target and a cell target
  // never compare equal.
  return held == target;
}

void stop_all_targeting_target(Simulation& world, const TargetKind& target) {
  auto& store = world.substrate.store;
  if (const auto* object = std::get_if<combat::attack_target::EntityTarget>(&target)) {
    // An object target is also entered in the running scan batch, when there is one; a cell target
    // is not.
    if (auto* batch = techno_ai::scan_batch::current_batch(world)) batch->expired.insert(object->id);
  }
  const auto* terrain = world.resolved_terrain_grid();
  entity_store::DescendingIds ids([](map::entities::EntityCategory) { return true; });
  while (const auto id = ids.next(store)) {
    if (!listener_targets(store, terrain, *id, target)) continue;
    auto& listener = *store.get_mut(*id);
    listener.attack_target.target.reset();
    listener.names_unread = true;
  }
}

}  // namespace sim::world::lifecycle
