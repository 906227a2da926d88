/*
 * Answers questions about terrain cells, their occupants and object heights by reading the world.
 * Cell coordinates arrive as signed 32-bit values and pass through one range check before any
 * lookup, so a position off the map gives an ordinary negative or empty answer.
 */
#include "sim/match/world_upkeep_hosts.h"

#include "map/resolved_terrain/grid.h"
#include "sim/game_entity/game_entity.h"
#include "sim/game_entity/motion/entity_pose.h"
#include "sim/game_entity/motion/ground_pose.h"
#include "sim/world/simulation.h"

namespace sim::match::world_upkeep_hosts {

namespace {

// The cell's coordinates when both fit the terrain's 16-bit cells.
std::optional<std::pair<std::uint16_t, std::uint16_t>> cell_at(std::int32_t x, std::int32_t y) {
  // 65535 is still accepted, while 65536 gives none; a bare cast would wrap it to cell 0.
  if (x < 0 || y < 0 || x > UINT16_MAX || y > UINT16_MAX) return std::nullopt;
  return std::pair{static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y)};
}

}  // namespace

bool WorldIonForces::has_terrain_grid() const { return world_.resolved_terrain_grid() != nullptr; }

bool WorldIonForces::real_cell(std::int32_t x, std::int32_t y) const {
  const auto* terrain = world_.resolved_terrain_grid();
  const auto cell = cell_at(x, y);
  // The order matters: grid and cell are both tested before they are dereferenced.
  return terrain != nullptr && cell && terrain->index(cell->first, cell->second).has_value();
}

// Returns a copy of the ids, empty when the cell is out of range or has no occupant list. The
// terrain is not consulted.
std::vector<std::uint64_t> WorldIonForces::occupants(std::int32_t x, std::int32_t y) const {
  std::vector<std::uint64_t> ids;
  const auto cell = cell_at(x, y);
  const auto* list = cell ? world_.substrate.occupancy.get(cell->first, cell->second) : nullptr;
  if (list == nullptr) return ids;
  for (const auto& occupant : list->occupants()) ids.push_back(occupant.entity_id);
  return ids;
}

std::int32_t WorldIonForces::world_z(std::uint64_t id) const {
  const auto* object = world_.substrate.store.get(id);
  // A missing object reads as height 0, which a caller cannot tell from an object standing at 0.
  if (object == nullptr) return 0;
  return movement::ground_pose::object_world_z_leptons(movement::entity_pose::pose_facts(*object),
                                                       world_.resolved_terrain_grid());
}

}  // namespace sim::match::world_upkeep_hosts
