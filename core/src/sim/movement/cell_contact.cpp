/*
 * Walks the occupants listed in one cell, asks the host to start uncloaking each cloaked one, and
 * has its sound played when the update reports a change. Both public functions end in the same
 * walk: one turns x and y into a native cell identity, the other turns an identity into the
 * coordinates used for the occupancy lookup. Terrain must be present, while a cell without an
 * occupancy entry is a plain success.
 */
#include "sim/movement/cell_contact.h"

#include "map/resolved_terrain/grid.h"
#include "sim/entity_store/entity_store.h"
#include "sim/game_entity/game_entity.h"
#include "sim/occupancy/occupancy_grid.h"
#include "util/panic.h"

namespace sim::movement::cell_contact {

namespace {

constexpr std::string_view kNoCells = "cell contact requires map cells";

// The occupants of the cell in list order; the occupancy grid keeps no
// terrain objects, which the walk would pass over.
util::Result<void> uncloak_at(const CellContactWorld& world, std::int32_t frame, std::uint16_t x, std::uint16_t y) {
  const occupancy::CellOccupancy* cell = world.occupancy.get(x, y);
  if (cell == nullptr) return {};
  for (const occupancy::CellOccupant& occupant : cell->occupants()) {
    const game_entity::GameEntity* entity = world.store.get(occupant.entity_id);
    if (entity == nullptr) return util::fail("cell contact has retired receiver");
    if (!entity->cloak) continue;
    const std::optional<CloakType> type = world.host.cloak_type(occupant.entity_id);
    if (!type) return util::fail("cell contact lacks TechnoType");
    // The type's own stage count wins; a type without one gets the world's value, 9 by default.
    const UncloakRequest request{frame, type->cloaking_speed, type->cloaking_stages.value_or(world.cloaking_stages)};
    const CloakUpdate update = world.host.start_uncloaking(occupant.entity_id, request);
    if (update.receiver != occupant.entity_id) util::invariant_failed("same contact receiver");
    // The type is asked for again after the update, so the sound may be emitted with none.
    if (update.changed)
      world.host.emit_configured_cloak_sound(occupant.entity_id, world.host.cloak_type(occupant.entity_id));
  }
  return {};
}

}  // namespace

util::Result<void> uncloak_cell_contacts(const CellContactWorld& world, std::int32_t frame,
                                         map::cell_grid::NativeCellIdentity cell) {
  if (world.terrain == nullptr) return util::fail("{}", kNoCells);
  const auto [x, y] = world.terrain->native_cell_coord(cell);
  return uncloak_at(world, frame, static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y));
}

util::Result<void> uncloak_contacts_at_cell(const CellContactWorld& world, std::int32_t frame, std::uint16_t x,
                                            std::uint16_t y) {
  if (world.terrain == nullptr) return util::fail("{}", kNoCells);
  // Going through the identity makes the lookup use the terrain's coordinates for the cell, not
  // the raw arguments.
  return uncloak_cell_contacts(
      world, frame, world.terrain->native_cell_identity(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)));
}

}  // namespace sim::movement::cell_contact
