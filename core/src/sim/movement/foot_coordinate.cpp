/*
 * Works out lepton coordinates for objects and navigation targets from the entity store, the
 * locomotor state and the terrain grid. The functions taking an id look the object up first and
 * pass it on to those taking a reference. A NavCom target is either a cell, resolved on the
 * terrain, or an object, answered by its locomotor or, for a structure, by the host. The bridge
 * question gathers its two coordinates along the same path and leaves the verdict to its own host.
 * Lookups that find nothing come back as Result errors, while an absent or zero head falls back to
 * where the object stands.
 */
#include "sim/movement/foot_coordinate.h"

#include <variant>

#include "map/resolved_terrain/grid.h"
#include "map/resolved_terrain/native_cell_query.h"
#include "map/resolved_terrain/tubes_in_grid.h"
#include "sim/entity_store/entity_store.h"
#include "sim/game_entity/game_entity.h"
#include "sim/game_entity/motion/ground_pose.h"
#include "util/lepton.h"
#include "util/panic.h"

namespace sim::movement::foot_coordinate {

namespace {

using locomotor::LocomotorKind;

// A head or destination equal to this counts as not set, so navigation falls back to the object
// coordinate.
constexpr DriveCoord kZero{};
// Tube indices from this one up name no tube.
constexpr std::uint16_t kNoTubeFrom = 128;

// Both optional layers flatten to one: a locomotor that gives no answer and one that answers
// without a head look the same to callers. A zero head is passed through unchanged.
std::optional<DriveCoord> head_of(const locomotor::LocomotorState& loco) {
  std::optional<std::optional<DriveCoord>> head;
  switch (loco.kind) {
    case LocomotorKind::Drive:
    case LocomotorKind::Ship:
      // Drive and Ship share one accessor, and the flag tells it which of the two is asked for.
      head = loco.track_head(loco.kind == LocomotorKind::Ship);
      break;
    case LocomotorKind::Walk:
    case LocomotorKind::Mech:
    case LocomotorKind::Hover:
      head = loco.step_head();
      break;
    default:
      // Jumpjet ends here too, so navigation_coordinate must read its destination before it asks
      // for a head.
      return std::nullopt;
  }
  if (!head) return std::nullopt;
  return *head;
}

}  // namespace

DriveCoord current_coordinate(const game_entity::GameEntity& object) {
  const ground_pose::WorldCoord c = ground_pose::position_world_coord(object.position);
  return {c.x, c.y, c.z};
}

util::Result<DriveCoord> navigation_coordinate(const game_entity::GameEntity& object,
                                               const ResolvedTerrainGrid* terrain) {
  // The tube outranks the locomotor, so an object inside one needs no locomotor to get an answer.
  // Tube id 127 is looked up in the terrain, while 128 falls through to the locomotor.
  if (const auto& tube = object.low_bridge_tube_state; tube && tube->tube_id < kNoTubeFrom) {
    const auto fact =
        terrain == nullptr ? std::nullopt : map::resolved_terrain::tubes_in_grid::tube(*terrain, {tube->tube_id});
    // Null terrain ends here as well, because the lookup above then yields no tube.
    if (!fact) return util::fail("Foot coordinate references a missing active TubeClass");
    return DriveCoord::cell(fact->entry.first, fact->entry.second, 0);
  }
  if (!object.locomotor) return util::fail("Foot coordinate requires an active locomotor");
  const locomotor::LocomotorState& loco = *object.locomotor;
  const DriveCoord here = current_coordinate(object);
  if (loco.kind == LocomotorKind::Jumpjet) {
    const auto* jumpjet = loco.jumpjet_runtime();
    if (jumpjet == nullptr) return util::fail("Foot coordinate requires a JumpJet runtime");
    // An idle jumpjet has a zero destination and so navigates to its own position.
    return jumpjet->destination == kZero ? here : jumpjet->destination;
  }
  const auto head = head_of(loco);
  // Absent and zero heads are both replaced, so a walker whose head is (0, 0, 0) answers with its
  // own coordinate.
  return head && *head != kZero ? *head : here;
}

// Unlike navigation_coordinate, a missing locomotor is no error here, and a zero head is returned
// as it is.
std::optional<DriveCoord> stored_head(const game_entity::GameEntity& object) {
  if (!object.locomotor) return std::nullopt;
  return head_of(*object.locomotor);
}

util::Result<DriveCoord> foot_current_coordinate(const entity_store::EntityStore& store, std::uint64_t id) {
  const game_entity::GameEntity* object = store.get(id);
  if (object == nullptr) return util::fail("Foot coordinate owner disappeared");
  return current_coordinate(*object);
}

util::Result<DriveCoord> foot_navigation_coordinate(const entity_store::EntityStore& store,
                                                    const ResolvedTerrainGrid* terrain, std::uint64_t id) {
  const game_entity::GameEntity* object = store.get(id);
  if (object == nullptr) return util::fail("Foot coordinate owner disappeared");
  return navigation_coordinate(*object, terrain);
}

util::Result<bool> foot_should_be_on_bridge(const entity_store::EntityStore& store, const ResolvedTerrainGrid* terrain,
                                            BridgeVerdictHost& host, std::uint64_t id) {
  const game_entity::GameEntity* object = store.get(id);
  if (object == nullptr) return util::fail("Foot bridge owner disappeared");
  if (terrain == nullptr) return util::fail("ShouldBeOnBridge requires map cells");
  const DriveCoord here = current_coordinate(*object);
  const auto& tube = object->low_bridge_tube_state;
  const bool in_tube = tube && tube->tube_id < kNoTubeFrom;
  // Inside a tube the destination stays the object's own coordinate. Asking navigation_coordinate
  // there would give the tube's entry cell instead.
  DriveCoord destination = here;
  if (!in_tube) {
    auto heading = navigation_coordinate(*object, terrain);
    if (!heading) return std::unexpected(std::move(heading.error()));
    destination = *heading;
  }
  return host.navigation_should_be_on_bridge(destination, here, object->on_bridge.value, in_tube);
}

namespace {

using map::resolved_terrain::native_cell::NativeCellQuery;

// The centre of the cell at (x, y) at the ground height of the level and
// ramp at the cell's middle point (128, 128), 0 when the ramp has no row.
DriveCoord centre_on_ground(std::int32_t x, std::int32_t y, std::int8_t level, std::uint8_t ramp) {
  // A ramp makes the height vary across the cell, so it is sampled at the same middle point the
  // result names. Cell (10, 4) gives x 2688 and y 1152.
  const auto height = util::lepton::ground_height_with_level_height(level, ramp, 128, 128, ground_pose::kLevelLeptons,
                                                                    util::lepton::kRampTable);
  return {x * 256 + 128, y * 256 + 128, height.value_or(0)};
}

// The position comes from the cell's own stored coordinates, not from those a caller asked for.
// The index must already be known to name a cell of the grid.
DriveCoord real_cell_coord(const NativeCellQuery& query, std::size_t index) {
  const auto& cell = query.terrain().cells[index];
  const auto hot = query.terrain().cells.hot_cell(index);
  return centre_on_ground(cell.rx, cell.ry, static_cast<std::int8_t>(hot.level), hot.slope_type);
}

}  // namespace

DriveCoord target_cell_coord(std::uint16_t rx, std::uint16_t ry, const NativeCellQuery* query) {
  if (query == nullptr) return DriveCoord::cell(rx, ry, 0);
  // The unsigned coordinates are reread as signed before the lookup, so 65535 is asked for as -1.
  const auto identity = query->lookup(static_cast<std::int16_t>(rx), static_cast<std::int16_t>(ry));
  if (const auto index = identity.real_index()) return real_cell_coord(*query, static_cast<std::size_t>(*index));
  // The snapshot must follow the lookup, which stamps the dummy. Taken earlier, it would describe
  // whatever cell was asked for before.
  const auto dummy = query->dummy().snapshot();
  return centre_on_ground(dummy.x, dummy.y, dummy.level, dummy.slope_type);
}

DriveCoord retained_cell_coord(std::uint16_t rx, std::uint16_t ry, const NativeCellQuery* query) {
  if (query == nullptr) return DriveCoord::cell(rx, ry, 0);
  const auto index =
      query->terrain().native_fixed_cell_index(static_cast<std::int16_t>(rx), static_cast<std::int16_t>(ry));
  // There is no dummy to fall back on here: a retained cell without an allocated grid cell is a
  // broken invariant, not an ordinary miss.
  if (!index || !query->terrain().is_allocated(*index)) {
    util::invariant_failed("Cell target has a Cell allocation identity");
  }
  return real_cell_coord(*query, *index);
}

util::Result<DriveCoord> object_navigation_coordinate(const game_entity::GameEntity& object,
                                                      const ResolvedTerrainGrid* terrain, NavCoordinateHost& host,
                                                      std::optional<std::uint64_t> requester) {
  // Structures branch off before any locomotor is read, and only this branch uses the requester.
  if (object.category == game_entity::EntityCategory::Structure) {
    return host.structure_navigation_coordinate(object, requester);
  }
  return navigation_coordinate(object, terrain);
}

util::Result<DriveCoord> nav_target_coordinate(const components::NavTargetRef& target,
                                               const entity_store::EntityStore& store, const NativeCellQuery* query,
                                               NavCoordinateHost& host, std::optional<std::uint64_t> requester) {
  if (const auto* cell = std::get_if<components::NavCell>(&target.value)) {
    return retained_cell_coord(cell->rx, cell->ry, query);
  }
  // A target that is not a cell must hold an object, since std::get throws for any other
  // alternative.
  const std::uint64_t id = std::get<components::NavObject>(target.value).id;
  if (const game_entity::GameEntity* object = store.get(id)) {
    // Without a query the terrain is null too, so a target inside a tube yields the missing tube
    // error.
    return object_navigation_coordinate(*object, query == nullptr ? nullptr : &query->terrain(), host, requester);
  }
  // The host is asked only for ids the store does not hold, so a stored object takes precedence.
  if (const auto coords = host.target_get_coords(id)) return *coords;
  return util::fail("NavCom coordinate target {} disappeared", id);
}

}  // namespace sim::movement::foot_coordinate
