// The jumpjet's move and stop orders.

#include "sim/locomotion/jumpjet_orders.h"

#include "sim/game_entity/game_entity.h"
#include "sim/game_entity/motion/ground_pose.h"
#include "sim/game_entity/motion/locomotor.h"

namespace sim::locomotion::jumpjet_movement {

namespace {

// Carries out move and stop orders on a jumpjet runtime and passes that runtime between an
// object's locomotor and a separate record. A move gives up a latched landing claim, picks a
// passable cell, settles the height and marks the runtime as moving; a stop searches for a cell
// and reuses the move to go there. The locomotor-level orders work on a copy that is written back
// whole. An all-zero coordinate means no destination throughout.
bool is_zero(const DriveCoord& c) { return c.x == 0 && c.y == 0 && c.z == 0; }

// The height of a cell centre: the bridge deck there, else the floor.
std::int32_t centre_z(const DriveCoord& centre, const JumpjetOrderHost& host) {
  const std::int32_t floor = host.floor_height(centre);
  return host.bridge_deck_z(centre, floor).value_or(floor);
}

// The claim is withdrawn at the current destination, so this must run before the destination is
// overwritten. Clearing the latch keeps the same claim from being withdrawn twice.
void withdraw_claim(JumpjetRuntime& runtime, JumpjetOrderHost& host) {
  if (!runtime.landing_latched) return;
  host.withdraw_landing(runtime.destination);
  runtime.landing_latched = false;
}

// None means the order never ran, which callers can tell apart from an order that ran and answered
// false. The whole copy replaces the held runtime afterwards, so the payload must stay in place
// while the order runs, and changes the host makes to it meanwhile are lost.
template <class Order>
auto on_copy(movement::locomotor::LocomotorState& locomotor, Order&& order)
    -> std::optional<decltype(order(std::declval<JumpjetRuntime&>()))> {
  if (locomotor.kind != rules::locomotor_type::LocomotorKind::Jumpjet) return std::nullopt;
  auto* held = locomotor.runtime_payload.get_if<JumpjetRuntime>();
  if (held == nullptr) return std::nullopt;
  JumpjetRuntime copy = *held;
  auto result = order(copy);
  *held = std::move(copy);
  return result;
}

}  // namespace

bool move_to(JumpjetRuntime& runtime, const DriveCoord& coordinate, JumpjetOrderHost& host) {
  if (!is_zero(runtime.destination) && runtime.phase != 0) withdraw_claim(runtime, host);
  runtime.destination = coordinate;
  // A zero coordinate cancels the move but leaves the phase and the live flight state alone.
  if (is_zero(coordinate)) {
    runtime.moving = false;
    return false;
  }
  const CellXy cell = jumpjet_flight::cell_of_point(coordinate.x, coordinate.y);
  const bool unit = host.owner_is_unit();
  std::optional<bool> bridge;
  // The bridge fact is looked up for owners that are not units and for balloon-hovering units;
  // other units search with none.
  if (!unit || host.balloon_hover()) bridge = host.cell_has_bridge(cell);
  if (const auto found = host.nearby_passable_cell(cell, bridge)) {
    // The target is the cell's centre: cell 10 gives 10 * 256 + 128 = 2688.
    runtime.destination.x = std::int32_t{found->x} * 256 + 128;
    runtime.destination.y = std::int32_t{found->y} * 256 + 128;
  } else {
    // With no passable cell the target is the centre of cell (0, 0), which is_zero still counts as
    // a destination.
    runtime.destination.x = 128;
    runtime.destination.y = 128;
  }
  if (!unit) {
    const auto destination = host.infantry_destination(runtime.destination);
    // A refusal leaves the cell centre stored with the ordered z, and neither the nav com nor the
    // moving flag is touched.
    if (!destination) return false;
    runtime.destination = *destination;
  } else {
    runtime.destination.z = centre_z(runtime.destination, host);
  }
  if (!host.mission_is_enter()) host.set_nav_com(runtime.destination);
  runtime.moving = true;
  // Only a landing is turned back into a take-off here; in other phases the new destination is
  // stored and the phase stays.
  if (runtime.phase != 4) return false;
  runtime.phase = 1;
  runtime.flight.target_height = runtime.params.height;
  return true;
}

std::int32_t stop_moving(JumpjetRuntime& runtime, JumpjetOrderHost& host) {
  if (!runtime.moving) return 2;
  // This clears the latch in any phase, so the move_to below finds no claim left to withdraw.
  withdraw_claim(runtime, host);
  const DriveCoord at = host.location();
  if (const auto cell = host.stop_search(jumpjet_flight::cell_of_point(at.x, at.y))) {
    DriveCoord centre = DriveCoord::cell(static_cast<std::uint16_t>(cell->x), static_cast<std::uint16_t>(cell->y), 0);
    centre.z = centre_z(centre, host);
    // The centre goes through move_to's own passable-cell search, so the final cell can differ
    // from the one found here. If the stop search finds nothing, the destination and the moving
    // flag stay as they were.
    move_to(runtime, centre, host);
  }
  return 4;
}

std::optional<bool> jumpjet_move_to(movement::locomotor::LocomotorState& locomotor, const DriveCoord& coordinate,
                                    JumpjetOrderHost& host) {
  return on_copy(locomotor, [&](JumpjetRuntime& r) { return move_to(r, coordinate, host); });
}

std::optional<std::int32_t> jumpjet_stop_moving(movement::locomotor::LocomotorState& locomotor,
                                                JumpjetOrderHost& host) {
  return on_copy(locomotor, [&](JumpjetRuntime& r) { return stop_moving(r, host); });
}

namespace {

// Unlike installed_jumpjet_runtime, this gives access to the payload itself, so a write through it
// changes the object.
JumpjetRuntime* held_runtime(game_entity::GameEntity& object) {
  if (!object.locomotor || object.locomotor->kind != rules::locomotor_type::LocomotorKind::Jumpjet) return nullptr;
  return object.locomotor->runtime_payload.get_if<JumpjetRuntime>();
}

}  // namespace

std::optional<JumpjetRuntime> installed_jumpjet_runtime(const game_entity::GameEntity& object) {
  if (!object.locomotor) return std::nullopt;
  const JumpjetRuntime* runtime = object.locomotor->jumpjet_runtime();
  if (runtime == nullptr) return std::nullopt;
  return *runtime;
}

void reclaim_owner_runtime(const game_entity::GameEntity& object, JumpjetRuntime& record) {
  if (auto installed = installed_jumpjet_runtime(object)) record = std::move(*installed);
}

void reinstall_jumpjet_runtime(game_entity::GameEntity& object, const JumpjetRuntime& record) {
  if (JumpjetRuntime* held = held_runtime(object)) *held = record;
}

void jumpjet_lift_ends_unload(const game_entity::GameEntity& owner, JumpjetOwnerHost& host) {
  const std::int32_t mission = owner.mission.current_or_queued();
  if (mission >= 0 && mission < kMissionCount && mission == kMissionUnload) {
    host.complete_unload_by_jumpjet_move(owner.stable_id);
  }
}

void release_jumpjet_occupation_before_foot_limbo(game_entity::GameEntity& object, JumpjetOwnerHost& host) {
  if (object.lifecycle.in_limbo) return;
  auto runtime = installed_jumpjet_runtime(object);
  if (!runtime) return;
  DriveCoord point = runtime->destination;
  if (runtime->phase == 0) {
    const auto at = movement::ground_pose::position_world_coord(object.position);
    point = {at.x, at.y, at.z};
  }
  // In the air, only a latched claim is released; without one the destination holds nothing to
  // give up.
  if (!is_zero(point) && (runtime->phase == 0 || runtime->landing_latched)) {
    host.release_raw_receiver_at(object.stable_id, point);
    runtime->landing_latched = false;
  }
  // The runtime above is a copy, so the cleared latch would be lost without this write.
  reinstall_jumpjet_runtime(object, *runtime);
}

}  // namespace sim::locomotion::jumpjet_movement
