// Walk stops, the infantry's Stop_Driver and the failed-walk stages.

#include "sim/locomotion/walk_path.h"

#include <array>

#include "map/resolved_terrain/native_cell_query.h"
#include "sim/entity_store/entity_store.h"
#include "sim/game_entity/game_entity.h"
#include "sim/game_entity/motion/ground_pose.h"
#include "util/direction_tables/quantize.h"
#include "util/log.h"
#include "util/native_x87/sqrt_approx.h"
#include "util/wrapping.h"

namespace sim::locomotion::walk_path {
namespace {

using game_entity::GameEntity;
using rules::locomotor_type::LocomotorKind;
using runtime_payload::WalkRuntime;

constexpr std::string_view kLogTarget = "tilmark::sim::locomotion::walk_path";

// Walk and Mech share the same runtime type. Null covers a missing locomotor, another kind, or a
// payload that holds something else.
WalkRuntime* walk_runtime_mut(GameEntity& e) {
  if (!e.locomotor) return nullptr;
  const LocomotorKind kind = e.locomotor->kind;
  if (kind != LocomotorKind::Walk && kind != LocomotorKind::Mech) return nullptr;
  return e.locomotor->runtime_payload.get_if<WalkRuntime>();
}

// The walk destination, or (0, 0, 0).
DriveCoord walk_target(const GameEntity* e) {
  if (e == nullptr || !e->locomotor) return {};
  const LocomotorKind kind = e->locomotor->kind;
  if (kind != LocomotorKind::Walk && kind != LocomotorKind::Mech) return {};
  const auto* walk = e->locomotor->runtime_payload.get_if<WalkRuntime>();
  return walk != nullptr && walk->destination ? *walk->destination : DriveCoord{};
}

// Runs `step`; when it queued follow-ups, the stage resumes behind them,
// else it runs now.
template <class Step>
util::Result<void> then_stage(WalkWorld& world, std::uint64_t walker, FailedWalkStage stage, Step&& step) {
  // The count is taken before the step, so growth shows that the step queued work: going from 3 to
  // 5 defers the stage, staying at 3 runs it now.
  const std::size_t before = world.host.follow_up_count();
  // A failed step returns here, so the stage neither runs nor is queued, even if the step had
  // already added follow-ups.
  if (auto done = step(); !done) return done;
  if (world.host.follow_up_count() > before) {
    world.host.append_failed_walk_tail(walker, stage);
    return {};
  }
  return finish_failed_walk_tail(world, walker, stage);
}

// Wraps the host call, which returns nothing, in a Result so that it can serve as a `then_stage`
// step.
util::Result<void> null_destination(WalkWorld& world, std::uint64_t walker) {
  world.host.assign_null_destination(walker);
  return {};
}

}  // namespace

std::string_view failed_walk_stage_name(FailedWalkStage stage) {
  return stage == FailedWalkStage::AfterReceiver ? "AfterReceiver" : "Stop";
}

// Drops the destination first and ends the motion only when no head is left. A walker that still
// has a head keeps `moving` set and gets no deploy callback, so a caller that wants a full stop
// has to reset the head beforehand, as `finish_walk_navigation` does.
util::Result<void> walk_stop_moving(WalkWorld& world, std::uint64_t walker) {
  GameEntity* e = world.store.get_mut(walker);
  if (e == nullptr) return util::fail("Walk Stop receiver retired");
  if (!e->locomotor) return util::fail("Walk Stop requires a locomotor");
  auto* walk = walk_runtime_mut(*e);
  // A locomotor without walk runtime has nothing to clear and counts as success, unlike a missing
  // locomotor, which is an error.
  if (walk == nullptr) return {};
  walk->destination.reset();
  if (walk->head) return {};
  walk->moving = false;
  // A Mech stops at the `moving` flag; the animation flag and the pending deploy callback are for
  // the Walk kind.
  if (e->locomotor->kind == LocomotorKind::Mech) return {};
  walk->animation_moving = false;
  return world.host.infantry_pending_deploy_stop_callback(walker);
}

// Settles the infantry into a standing, prone or deployed action, asks whether it may enter the
// cell it already occupies, stores the answer as `cell_entry_blocked`, and then stops the
// locomotor. The entity is fetched again after the host calls because they may retire it.
util::Result<void> infantry_stop_driver(WalkWorld& world, std::uint64_t receiver) {
  const GameEntity* e = world.store.get(receiver);
  if (e == nullptr) return util::fail("retired failed-path receiver");
  if (!world.host.type_is_infantry(receiver)) return util::fail("failed-path receiver requires the Infantry type");
  const auto* leaf = std::get_if<mission::leaf::InfantryMissionLeaf>(&e->mission_leaf);
  if (leaf == nullptr) return util::fail("failed-path receiver requires Infantry Doing");
  std::int32_t action = kDoReady;
  // The range includes both ends, 27 to 30, so a walker doing 29 is put to 28. Deployment is
  // tested before prone and wins when both hold.
  if (leaf->doing >= kDoDeploy && leaf->doing <= kDoDeployedIdle) {
    action = kDoDeployed;
  } else if (e->infantry && e->infantry->is_prone) {
    action = kDoProne;
  }
  if (auto applied = world.host.apply_infantry_do_action(receiver, action); !applied) return applied;
  if (world.terrain == nullptr) return util::fail("failed-path receiver requires map cells");

  e = world.store.get(receiver);
  if (e == nullptr) return util::fail("failed-path receiver actor retired during Can_Enter_Cell");
  const auto query = map::resolved_terrain::native_cell::NativeCellQuery::canonical(*world.terrain);
  const auto xy = movement::ground_pose::position_world_xy(e->position);
  const auto cell = movement::ground_pose::query_object_cell(query, xy);
  const std::int32_t level = movement::ground_pose::query_object_cell_height(query, xy, e->on_bridge.value);
  const std::uint8_t direction =
      util::direction_tables::quantize::dir_from_facing16(game_entity::facing_at(e->body_facing, world.frame));
  const auto answer = world.host.infantry_can_enter(receiver, cell, level, direction);

  GameEntity* after = world.store.get_mut(receiver);
  if (after == nullptr) return util::fail("failed-path receiver actor retired during Can_Enter_Cell");
  // Any nonzero move code marks the entry as blocked. A failed query is only logged: it leaves the
  // earlier flag as it was and the stop below still runs.
  if (answer) {
    if (!after->infantry) return util::fail("failed-path receiver requires Infantry runtime state");
    after->infantry->cell_entry_blocked = *answer != 0;
  } else {
    util::log::debug(kLogTarget, "infantry {} Stop_Driver Can_Enter_Cell: {}", receiver, answer.error().message());
  }
  if (!after->locomotor) return util::fail("Stop_Driver requires a locomotor");
  return world.host.locomotor_stop_moving(receiver);
}

// Picks the first stage by zone reachability. A reachable target goes to the failed-path receiver
// and then AfterReceiver; an unreachable one loses its destination and goes straight to Stop. A
// walker without a destination is checked against (0, 0, 0).
util::Result<void> finish_failed_walk_process(WalkWorld& world, std::uint64_t walker) {
  const DriveCoord target = walk_target(world.store.get(walker));
  const auto reachable = world.host.foot_path_zone_precheck(walker, target);
  if (!reachable) return std::unexpected(reachable.error());
  if (*reachable) {
    return then_stage(world, walker, FailedWalkStage::AfterReceiver,
                      [&] { return world.host.walk_failed_path_receiver(walker); });
  }
  return then_stage(world, walker, FailedWalkStage::Stop, [&] { return null_destination(world, walker); });
}

// Has three outcomes: close enough to the target gives up the destination, a remaining retry is
// spent on a plain stop, and an exhausted retry scolds and then tests whether the destination and
// the attack target can still be reached.
util::Result<void> finish_failed_walk_after_receiver(WalkWorld& world, std::uint64_t walker) {
  GameEntity* e = world.store.get_mut(walker);
  if (e == nullptr) return util::fail("retired failed Walk actor");
  const DriveCoord target = walk_target(e);
  const auto here = movement::ground_pose::position_world_coord(e->position);
  // The deltas wrap instead of overflowing, and the length is an approximate root over all three
  // axes, so height counts toward the distance.
  const std::int32_t d = util::native_x87::sqrt_approx_length(
      std::array<std::int32_t, 3>{util::wrapping::sub(here.x, target.x), util::wrapping::sub(here.y, target.y),
                                  util::wrapping::sub(here.z, target.z)});

  // The comparison is strict: with a limit of 640, a distance of 639 ends the walk here and 640
  // goes on to the retries. A tether partner rules this exit out at any distance.
  if (d < world.close_enough && !e->seldom->tether.partner) {
    return then_stage(world, walker, FailedWalkStage::Stop, [&] { return null_destination(world, walker); });
  }
  auto& retries = e->navigation.path_runtime.retries_left;
  // With one retry left, this call lowers it to 0 and stops; the next failure finds 0 and falls
  // through to the scold.
  if (retries > 0) {
    --retries;
    return finish_failed_walk_stop(world, walker);
  }

  // The exhausted retry.
  const std::size_t before = world.host.follow_up_count();
  // The follow-up count was read just before this call, so work queued by the scold or by the
  // later reach and target calls defers the Stop stage.
  world.host.play_foot_path_scold(walker);
  e = world.store.get_mut(walker);
  if (e == nullptr) return util::fail("retired exhausted Walk actor");
  e->navigation.path_runtime.scold_latch = 0;
  // Outside the playfield the reach test is skipped and the destination is not dropped here.
  if (e->in_playfield.value) {
    const auto reach = world.host.foot_can_reach_navigation_cell(walker, walk_target(e));
    if (!reach) return std::unexpected(reach.error());
    if (!*reach) world.host.assign_null_destination(walker);
  }
  e = world.store.get_mut(walker);
  if (e == nullptr) return util::fail("retired exhausted Walk actor");
  if (e->attack_target.target) {
    const auto coord = world.host.attack_target_coordinate(walker);
    if (!coord) return std::unexpected(coord.error());
    e = world.store.get_mut(walker);
    if (e == nullptr) return util::fail("retired exhausted Walk actor");
    // Both conditions are tested again because the coordinate query may have moved the walker or
    // cleared its target.
    if (e->in_playfield.value && e->attack_target.target) {
      const auto reach = world.host.foot_can_reach_navigation_cell(walker, *coord);
      if (!reach) return std::unexpected(reach.error());
      if (!*reach) {
        if (auto left = world.host.leave_target_represented(walker); !left) {
          return util::fail("{}", left.error().message());
        }
      }
    }
  }
  if (world.host.follow_up_count() > before) {
    world.host.append_failed_walk_tail(walker, FailedWalkStage::Stop);
    return {};
  }
  return finish_failed_walk_stop(world, walker);
}

// Zeroes the speed fraction before stopping, so the speed is cut even when `walk_stop_moving`
// returns early for a remaining head.
util::Result<void> finish_failed_walk_stop(WalkWorld& world, std::uint64_t walker) {
  GameEntity* e = world.store.get_mut(walker);
  if (e == nullptr) return util::fail("retired failed Walk actor");
  e->foot_speed.set_speed_fraction(0);
  return walk_stop_moving(world, walker);
}

util::Result<void> finish_failed_walk_tail(WalkWorld& world, std::uint64_t walker, FailedWalkStage stage) {
  return stage == FailedWalkStage::AfterReceiver ? finish_failed_walk_after_receiver(world, walker)
                                                 : finish_failed_walk_stop(world, walker);
}

}  // namespace sim::locomotion::walk_path
