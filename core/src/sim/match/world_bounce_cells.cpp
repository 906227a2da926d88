/*
 * Turns map coordinates into cells and walks what stands on them, for a bounce contact. Terrain
 * objects are collected at once by following the links from the cell's head, while ground
 * occupants are handed out one by one: first_cell_object sets walking_, and next_cell_object
 * continues in that cell. Asking for the first object of another cell therefore redirects a walk
 * still under way.
 */
#include "sim/match/world_bounce_cells.h"

#include "rules/foundation.h"
#include "rules/object_type.h"
#include "sim/game_entity/game_entity.h"
#include "sim/game_entity/motion/locomotor.h"
#include "sim/terrain/terrain_object.h"
#include "sim/world/simulation.h"
#include "sim/world/world_reads.h"

namespace sim::match::world_bounce_cells {

namespace {

using movement::locomotor::MovementLayer;

const occupancy::CellOccupancy* ground_list(const Simulation& world, CellRef cell) {
  return world.substrate.occupancy.get(cell.x, cell.y);
}

}  // namespace

std::optional<CellRef> WorldBounceCells::map_coord_cell(const Simulation& world, std::int32_t x, std::int32_t y) const {
  const auto* grid = world.resolved_terrain_grid();
  // Negatives are refused before the division, which rounds toward zero: -1 / 256 would give cell
  // 0.
  if (grid == nullptr || x < 0 || y < 0) return std::nullopt;
  const std::int32_t cx = x / 256;
  const std::int32_t cy = y / 256;
  // The bound guards the narrowing below. A cx of 65536 would wrap to 0 and name a cell on the
  // other side of the map. In range, x = 700 gives cell 2.
  if (cx > 0xFFFF || cy > 0xFFFF) return std::nullopt;
  const CellRef cell{static_cast<std::uint16_t>(cx), static_cast<std::uint16_t>(cy)};
  if (!grid->index(cell.x, cell.y)) return std::nullopt;
  return cell;
}

std::vector<std::uint64_t> WorldBounceCells::terrain_objects_at(const Simulation& world, CellRef cell) const {
  std::vector<std::uint64_t> out;
  const auto& store = world.terrain_objects();
  const auto head = store.cells->find({cell.x, cell.y});
  if (head == store.cells->end()) return out;
  std::optional<std::uint64_t> id = head->second;
  // A list is no longer than the store (a loop would be a broken list).
  for (std::size_t steps = 0; id && steps <= store.objects->size(); ++steps) {
    const auto found = store.objects->find(*id);
    if (found == store.objects->end()) break;
    // An object that is not live is left out, but its link is still followed, so those behind it
    // are found.
    if (found->second.lifecycle == terrain_object::TerrainObjectLifecycle::Live) out.push_back(*id);
    id = found->second.next_in_cell;
  }
  return out;
}

std::optional<std::uint64_t> WorldBounceCells::first_cell_object(const Simulation& world, CellRef cell) const {
  // The cell is stored before its list is looked up, so an empty cell also replaces the former
  // walk.
  walking_ = cell;
  const auto* list = ground_list(world, cell);
  return list != nullptr ? list->first_on_layer(MovementLayer::Ground) : std::nullopt;
}

std::optional<std::uint64_t> WorldBounceCells::next_cell_object(const Simulation& world, std::uint64_t after) const {
  if (!walking_) return std::nullopt;
  // The list is looked up afresh at each step rather than kept, since damage dealt between two
  // steps can change the occupancy.
  const auto* list = ground_list(world, *walking_);
  return list != nullptr ? list->next_on_layer(MovementLayer::Ground, after) : std::nullopt;
}

std::pair<std::int32_t, std::int32_t> WorldBounceCells::foundation(const Simulation& world, std::uint64_t id) const {
  const auto* type = world::world_reads::type_of(world, rules_, id);
  if (type == nullptr) return {1, 1};
  const auto [width, height] = rules::foundation::dimensions(type->projected.foundation);
  return {width, height};
}

std::optional<std::int32_t> WorldBounceCells::voxel_anim_damage_override(const Simulation& world,
                                                                         std::uint32_t type) const {
  const auto& entries = world.voxel_type_damage.entries;
  const auto found = entries.find(type);
  if (found == entries.end()) return std::nullopt;
  return found->second.second;
}

}  // namespace sim::match::world_bounce_cells
