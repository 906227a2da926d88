/*
 * Places a building by lifting the movable occupants off its foundation, revealing the building
 * and then putting the occupants back. The Displaced list ties the steps together: clearing
 * appends to it cell by cell, and restoring walks it backwards. The host carries out the limbo,
 * reveal and uninit, while the occupancy lists and the object store are read straight from the
 * world. Once a cell has been cleared, each way out of the placement has to pass through the
 * restore, or the lifted objects would stay in limbo.
 */
#include "sim/world/world_spawn/cleared_foundation.h"

#include <algorithm>

#include "rules/foundation.h"
#include "rules/ruleset/rule_set.h"
#include "sim/game_entity/game_entity.h"
#include "sim/world/simulation.h"
#include "sim/world/world_reads.h"
#include "util/lepton.h"

namespace sim::world::world_spawn::cleared_foundation {

namespace {

using movement::ground_pose::WorldCoord;

const map::resolved_terrain::grid::ResolvedTerrainGrid* terrain_of(const Simulation& world) {
  return world.resolved_terrain ? &*world.resolved_terrain : nullptr;
}

// The first occupant of the cell's list, on any layer.
std::optional<std::uint64_t> first_occupant(const Simulation& world, Cell cell) {
  // Must come before the casts below: -1 would turn into 65535 and ask for a different cell.
  if (cell.x < 0 || cell.y < 0) return std::nullopt;
  const auto* list =
      world.substrate.occupancy.get(static_cast<std::uint16_t>(cell.x), static_cast<std::uint16_t>(cell.y));
  if (list == nullptr || list->empty()) return std::nullopt;
  return list->occupants().front().entity_id;
}

// The object's own place: its cell and offsets, at its explicit height or
// its level.
WorldCoord own_coordinate(const game_entity::GameEntity& object) {
  const auto xy = movement::ground_pose::position_world_xy(object.position);
  const std::int32_t z =
      object.position.exact_z_leptons.value_or(std::int32_t{object.position.z} * util::lepton::kLevelHeight);
  return {xy.x, xy.y, z};
}

// The centre of the cell near the object's, at the ground height there.
std::optional<WorldCoord> near_coordinate(const Simulation& world, const game_entity::GameEntity& object,
                                          std::uint64_t id, ClearedFoundationHost& host) {
  const auto* terrain = terrain_of(world);
  if (terrain == nullptr) return std::nullopt;
  const Cell own{static_cast<std::int16_t>(object.position.rx), static_cast<std::int16_t>(object.position.ry)};
  // When the host finds no passable cell the target falls back to cell (0, 0), whose centre is
  // (128, 128) in leptons.
  const Cell target = host.nearby_passable_cell(world, id, own).value_or(Cell{});
  // A cell off the map is the shared dummy cell, stamped with the target.
  (void)terrain->native_cell_identity(target.x, target.y);
  const movement::ground_pose::WorldXy centre{target.x * util::lepton::kLeptonsPerCell + 128,
                                              target.y * util::lepton::kLeptonsPerCell + 128};
  const auto ground = movement::ground_pose::ground_at(centre, terrain, nullptr);
  // The ground height can be missing at two levels; either one gives no coordinate, and the
  // restore then removes the object.
  if (!ground || !*ground) return std::nullopt;
  return WorldCoord{centre.x, centre.y, **ground};
}

}  // namespace

// Takes the front occupant again on each pass, relying on the limbo to take the previous one off
// the cell's list. On false, the objects lifted so far stay in `displaced`, so the caller has to
// restore them.
bool clear_mobile_placement_cell(Simulation& world, Cell cell, Displaced& displaced, ClearedFoundationHost& host) {
  const auto* terrain = terrain_of(world);
  if (terrain == nullptr) return false;
  if (terrain->native_cell_identity(cell.x, cell.y).is_dummy()) return true;
  for (;;) {
    if (host.terrain_object_at(world, cell)) return false;
    const auto id = first_occupant(world, cell);
    if (!id) return true;
    const game_entity::GameEntity* object = world.substrate.store.get(*id);
    if (object == nullptr || object->category == entity_store::EntityCategory::Structure) return false;
    // An object the limbo left on the cell would be lifted for ever: the
    // cell is not clear.
    if (std::find(displaced.begin(), displaced.end(), *id) != displaced.end()) return false;
    // Recorded before the limbo, so that the test above can recognise the same id if it is still
    // at the front on the next pass.
    displaced.push_back(*id);
    host.limbo(world, *id);
  }
}

void restore_displaced_placement_technos(Simulation& world, const Displaced& displaced, bool near,
                                         const rules::ruleset::RuleSet& rules, ClearedFoundationHost& host) {
  for (auto it = displaced.rbegin(); it != displaced.rend(); ++it) {
    const std::uint64_t id = *it;
    const game_entity::GameEntity* object = world.substrate.store.get(id);
    // Looked up afresh for each id, because the host calls made for earlier objects may change the
    // store; an id that is gone is skipped.
    if (object == nullptr) continue;
    std::optional<WorldCoord> at;
    if (!near) {
      at = own_coordinate(*object);
    } else {
      if (world_reads::type_named(world, rules, *object) == nullptr) continue;
      at = near_coordinate(world, *object, id, host);
    }
    // A missing coordinate skips the reveal and goes straight to the uninit. With `near` unset
    // there is always a coordinate, so only a refused reveal removes the object.
    if (!at || !host.reveal(world, id, *at)) host.uninit(world, id);
  }
}

bool place_building_with_cleared_foundation(Simulation& world, std::uint64_t building, WorldCoord at,
                                            const rules::ruleset::RuleSet& rules, ClearedFoundationHost& host) {
  const game_entity::GameEntity* object = world.substrate.store.get(building);
  if (object == nullptr || object->category != entity_store::EntityCategory::Structure) return false;
  Displaced displaced;
  const auto* terrain = terrain_of(world);
  if (terrain == nullptr) return false;
  const auto* type = world_reads::type_named(world, rules, *object);
  // An unresolved type does not stop the placement; it uses the foundation of value 0.
  const rules::foundation::Foundation foundation =
      type != nullptr ? type->projected.foundation : rules::foundation::Foundation{std::uint8_t{0}};
  const auto cell_x = static_cast<std::int32_t>(util::lepton::lepton_to_cell_packed(at.x));
  const auto cell_y = static_cast<std::int32_t>(util::lepton::lepton_to_cell_packed(at.y));
  for (const auto& [dx, dy] : rules::foundation::cell_offsets(foundation)) {
    // Offsets count from the cell that holds `at`: from cell (10, 20), the offset (1, 0) gives
    // (11, 20).
    const Cell cell{static_cast<std::int16_t>(cell_x + dx), static_cast<std::int16_t>(cell_y + dy)};
    if (terrain->native_cell_identity(cell.x, cell.y).is_dummy()) {
      const auto dummy = terrain->shared_cell_dummy_handle();
      // Off-map cells share one dummy cell, so an overlay identity left there by an earlier use
      // would show for all of them. It is reset to -1, written as 0xFFFFFFFF, and only when it
      // differs.
      if (dummy.overlay_identity_state().first != -1) dummy.write_overlay_identity(0xFFFFFFFFu);
    }
    if (!clear_mobile_placement_cell(world, cell, displaced, host)) {
      // The building has not been revealed yet, so the objects can return to their own
      // coordinates.
      restore_displaced_placement_technos(world, displaced, false, rules, host);
      return false;
    }
  }
  const bool placed = host.reveal(world, building, at);
  if (!placed) host.uninit(world, building);
  // Comes after the building's reveal or removal, so the search for nearby cells runs with a
  // placed building already standing. After a failed reveal `placed` is false and the objects go
  // back where they stood.
  restore_displaced_placement_technos(world, displaced, placed, rules, host);
  return placed;
}

}  // namespace sim::world::world_spawn::cleared_foundation
