#include "sim/movement/foot_coordinate.h"

#include "map/resolved_terrain/grid.h"
#include "map/resolved_terrain/tubes_in_grid.h"
#include "sim/entity_store.h"
#include "sim/game_entity.h"
#include "sim/movement/ground_pose.h"

namespace sim::movement::foot_coordinate {

namespace {

using locomotor::LocomotorKind;

constexpr DriveCoord kZero{};
// Tube indices from this one up name no tube.
constexpr std::uint16_t kNoTubeFrom = 128;

std::optional<DriveCoord> head_of(const locomotor::LocomotorState& loco) {
  std::optional<std::optional<DriveCoord>> head;
  switch (loco.kind) {
    case LocomotorKind::Drive:
    case LocomotorKind::Ship:
      head = loco.track_head(loco.kind == LocomotorKind::Ship);
      break;
    case LocomotorKind::Walk:
    case LocomotorKind::Mech:
    case LocomotorKind::Hover:
      head = loco.step_head();
      break;
    default:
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
  if (const auto& tube = object.low_bridge_tube_state; tube && tube->tube_id < kNoTubeFrom) {
    const auto fact =
        terrain == nullptr ? std::nullopt : map::resolved_terrain::tubes_in_grid::tube(*terrain, {tube->tube_id});
    if (!fact) return util::fail("Foot coordinate references a missing active TubeClass");
    return DriveCoord::cell(fact->entry.first, fact->entry.second, 0);
  }
  if (!object.locomotor) return util::fail("Foot coordinate requires an active locomotor");
  const locomotor::LocomotorState& loco = *object.locomotor;
  const DriveCoord here = current_coordinate(object);
  if (loco.kind == LocomotorKind::Jumpjet) {
    const auto* jumpjet = loco.jumpjet_runtime();
    if (jumpjet == nullptr) return util::fail("Foot coordinate requires a JumpJet runtime");
    return jumpjet->destination == kZero ? here : jumpjet->destination;
  }
  const auto head = head_of(loco);
  return head && *head != kZero ? *head : here;
}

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

}  // namespace sim::movement::foot_coordinate
