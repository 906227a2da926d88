/*
 * Gathers the ids of the stored infantry, then tests each against the building and hands the
 * matches to the caller's scatter. The ids are copied first because the scatter gets the mutable
 * world, so the loop holds no store iterator across that call. An error returns at once, with no
 * undoing of scatters already made.
 */
#include "sim/object_pass/building_scatter.h"

#include <vector>

#include "sim/game_entity/game_entity.h"
#include "sim/movement/foot_coordinate.h"
#include "sim/world/simulation.h"
#include "util/panic.h"

namespace sim::world::building_scatter {

namespace {

// The building that occupies the cell: the first building entry of its
// occupancy list.
std::optional<std::uint64_t> cell_occupant(const Simulation& world, std::int32_t x, std::int32_t y) {
  // Guards the narrowing to 16 bits: without it x = 65536 would wrap to 0 and look up the wrong
  // cell.
  if (x < 0 || y < 0 || x > 0xFFFF || y > 0xFFFF) return std::nullopt;
  const auto* cell = world.substrate.occupancy.get(static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y));
  if (cell == nullptr) return std::nullopt;
  for (const auto& occupant : cell->occupants()) {
    if (occupant.is_building) return occupant.entity_id;
  }
  return std::nullopt;
}

bool heading_for(const game_entity::GameEntity& infantry, std::uint64_t building) {
  const auto& nav_com = infantry.navigation.nav_com;
  // No destination counts as a match; a destination that is not an object fails the test below.
  if (!nav_com) return true;
  const auto* object = std::get_if<components::NavObject>(&nav_com->value);
  return object != nullptr && object->id == building;
}

}  // namespace

util::Result<bool> scatter_building_infantry(Simulation& world, std::uint64_t building, InfantryScatter& scatter) {
  std::vector<std::uint64_t> infantry;
  for (const game_entity::GameEntity& entity :
       world.substrate.store.values_of_category(entity_store::EntityCategory::Infantry)) {
    infantry.push_back(entity.stable_id);
  }
  const auto* terrain = world.resolved_terrain ? &*world.resolved_terrain : nullptr;
  bool scattered = false;
  for (const std::uint64_t id : infantry) {
    const auto at = movement::foot_coordinate::foot_navigation_coordinate(world.substrate.store, terrain, id);
    if (!at) return std::unexpected(at.error());
    // Checked inside the loop, so with no infantry stored a world without terrain yields false,
    // not this error.
    if (terrain == nullptr) return std::unexpected(util::Error("Building coordinate requires live map cells"));
    const auto occupant = cell_occupant(world, at->x / 256, at->y / 256);
    const game_entity::GameEntity* walker = world.substrate.store.get(id);
    if (walker == nullptr) util::invariant_failed("query does not remove listener");
    // An empty occupant compares unequal to the building, so infantry on cells without a building
    // are skipped.
    if (!walker->is_object_alive() || occupant != building || !heading_for(*walker, building)) continue;
    const auto moved = scatter.scatter(world, id);
    if (!moved) return std::unexpected(moved.error());
    scattered = scattered || *moved;
  }
  return scattered;
}

}  // namespace sim::world::building_scatter
