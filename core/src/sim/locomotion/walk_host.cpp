// The step boundary and the arrival of a walker.

#include "sim/locomotion/walk_host.h"

#include <cstdlib>

#include "sim/entity_store/entity_store.h"
#include "sim/game_entity/game_entity.h"
#include "sim/game_entity/motion/ground_pose.h"
#include "sim/locomotion/walk_head.h"
#include "sim/locomotion/walk_path.h"

namespace sim::locomotion::walk_host {
namespace {

using game_entity::GameEntity;
using rules::locomotor_type::LocomotorKind;
using runtime_payload::WalkRuntime;

// A navigation coordinate this far above or below the destination has not
// arrived (a bridge deck over the destination's cell).
constexpr std::int64_t kArrivalHeightGap = 208;

// Integer division cuts toward zero, so a coordinate of 600 lies in cell 2, while 100 and -100
// both give cell 0.
std::pair<std::int32_t, std::int32_t> coord_cell(std::int32_t x, std::int32_t y) { return {x / 256, y / 256}; }

}  // namespace

void run_walk_boundary(WalkWorld& world, std::uint64_t walker, const DriveCoord& coord) {
  const GameEntity* before = world.store.get(walker);
  if (before == nullptr) return;
  // The old cell is copied out here because the location call below may replace the position, and
  // the bridge query needs both the old and the new cell.
  const std::int32_t old_x = before->position.rx;
  const std::int32_t old_y = before->position.ry;

  world.host.foot_mark_remove_with(walker);
  world.host.foot_set_location(walker, coord);
  // The entity is looked up again because the two host calls may have changed or removed it, so
  // `before` is not used past this point.
  GameEntity* e = world.store.get_mut(walker);
  if (e == nullptr) return;
  // The new cell is the coordinate's own, cut toward zero.
  const auto [new_x, new_y] = coord_cell(coord.x, coord.y);
  const std::int32_t answer =
      world.host.resolve_cell_transition_bridge_state(old_x, old_y, new_x, new_y, e->on_bridge.value);
  if (answer == 0) e->on_bridge.value = true;
  if (answer == 1) e->on_bridge.value = false;
  if (e->locomotor) {
    e->locomotor->layer =
        e->on_bridge.value ? movement::locomotor::MovementLayer::Bridge : movement::locomotor::MovementLayer::Ground;
  }
  // The height depends on the bridge flag, so it is set only after the transition answer has been
  // applied.
  e->position.set_height(e->on_bridge.value, 0, world.terrain, world.path_grid);

  // A Mech skips this block: only the Walk kind records a sub-cell spot and clears its blocked
  // path.
  if (e->locomotor && e->locomotor->kind == LocomotorKind::Walk) {
    e->seldom->sub_cell = {true, walk_head::spot_of(coord.x, coord.y)};
    e->navigation.path_runtime.path_blocked = false;
  }
  if (!e->lifecycle.in_limbo && !e->lifecycle.cell_marked) {
    e->lifecycle.cell_marked = true;
    world.host.techno_mark_after_object(walker);
    world.host.foot_place_down(walker);
    e = world.store.get_mut(walker);
    if (e == nullptr) return;
  }
  e->navigation.path_runtime.scold_latch = 0;
}

util::Result<void> finish_walk_navigation(WalkWorld& world, std::uint64_t walker) {
  const GameEntity* e = world.store.get(walker);
  if (e == nullptr || !e->lifecycle.object_alive || e->lifecycle.in_limbo || e->is_falling_down() || !e->locomotor) {
    return {};
  }
  const LocomotorKind kind = e->locomotor->kind;
  if (kind != LocomotorKind::Walk && kind != LocomotorKind::Mech) return {};

  const auto destination = e->locomotor->walk_destination();
  // Both levels of the optional must be filled for the arrival tests to run; without a destination
  // the walk ends at once.
  if (destination && *destination) {
    const DriveCoord dest = **destination;
    const auto nav = world.host.foot_navigation_coordinate(walker);
    if (!nav) return std::unexpected(nav.error());
    e = world.store.get(walker);
    if (e == nullptr) return {};
    std::pair<std::int32_t, std::int32_t> cell = coord_cell(nav->x, nav->y);
    // A Mech is matched by the cell of its own position, though the height test below still uses
    // the navigation coordinate's z.
    if (kind == LocomotorKind::Mech) {
      const auto xy = movement::ground_pose::position_world_xy(e->position);
      cell = coord_cell(xy.x, xy.y);
    }
    if (cell != coord_cell(dest.x, dest.y)) return {};
    // The difference is taken in 64 bits so that it cannot overflow. A gap of 207 counts as
    // arrived and 208 does not.
    if (std::abs(std::int64_t{nav->z} - std::int64_t{dest.z}) >= kArrivalHeightGap) return {};
  }

  world.host.assign_null_destination(walker);
  GameEntity* w = world.store.get_mut(walker);
  if (w == nullptr) return walk_path::walk_stop_moving(world, walker);
  w->foot_speed.set_speed_fraction(0);
  if (w->locomotor) {
    // The head must go before the stop call, since `walk_stop_moving` returns early and leaves
    // `moving` set while a head remains.
    if (auto* walk = w->locomotor->runtime_payload.get_if<WalkRuntime>()) walk->head.reset();
  }
  return walk_path::walk_stop_moving(world, walker);
}

}  // namespace sim::locomotion::walk_host
