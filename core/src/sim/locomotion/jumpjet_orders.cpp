// The jumpjet's move and stop orders.

#include "sim/locomotion/jumpjet_orders.h"

#include "sim/movement/locomotor.h"

namespace sim::locomotion::jumpjet_movement {

namespace {

bool is_zero(const DriveCoord& c) { return c.x == 0 && c.y == 0 && c.z == 0; }

// The height of a cell centre: the bridge deck there, else the floor.
std::int32_t centre_z(const DriveCoord& centre, const JumpjetOrderHost& host) {
  const std::int32_t floor = host.floor_height(centre);
  return host.bridge_deck_z(centre, floor).value_or(floor);
}

void withdraw_claim(JumpjetRuntime& runtime, JumpjetOrderHost& host) {
  if (!runtime.landing_latched) return;
  host.withdraw_landing(runtime.destination);
  runtime.landing_latched = false;
}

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
  if (is_zero(coordinate)) {
    runtime.moving = false;
    return false;
  }
  const CellXy cell = jumpjet_flight::cell_of_point(coordinate.x, coordinate.y);
  const bool unit = host.owner_is_unit();
  std::optional<bool> bridge;
  if (!unit || host.balloon_hover()) bridge = host.cell_has_bridge(cell);
  if (const auto found = host.nearby_passable_cell(cell, bridge)) {
    runtime.destination.x = std::int32_t{found->x} * 256 + 128;
    runtime.destination.y = std::int32_t{found->y} * 256 + 128;
  } else {
    runtime.destination.x = 128;
    runtime.destination.y = 128;
  }
  if (!unit) {
    const auto destination = host.infantry_destination(runtime.destination);
    if (!destination) return false;
    runtime.destination = *destination;
  } else {
    runtime.destination.z = centre_z(runtime.destination, host);
  }
  if (!host.mission_is_enter()) host.set_nav_com(runtime.destination);
  runtime.moving = true;
  if (runtime.phase != 4) return false;
  runtime.phase = 1;
  runtime.flight.target_height = runtime.params.height;
  return true;
}

std::int32_t stop_moving(JumpjetRuntime& runtime, JumpjetOrderHost& host) {
  if (!runtime.moving) return 2;
  withdraw_claim(runtime, host);
  const DriveCoord at = host.location();
  if (const auto cell = host.stop_search(jumpjet_flight::cell_of_point(at.x, at.y))) {
    DriveCoord centre = DriveCoord::cell(static_cast<std::uint16_t>(cell->x), static_cast<std::uint16_t>(cell->y), 0);
    centre.z = centre_z(centre, host);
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

}  // namespace sim::locomotion::jumpjet_movement
