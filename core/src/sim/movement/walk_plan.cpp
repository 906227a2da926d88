#include "sim/movement/walk_plan.h"

#include <array>

#include "rules/object_type.h"
#include "sim/locomotion/walk_step.h"
#include "sim/mission/leaf.h"
#include "sim/movement/movement_tick.h"
#include "sim/timer.h"
#include "util/native_x87/sqrt_approx.h"
#include "util/panic.h"

namespace sim::movement::walk_plan {

namespace {

using game_entity::GameEntity;
using locomotion::runtime_payload::WalkRuntime;
using map::entities::EntityCategory;
using parallel_pass::MoverSlot;
using rules::locomotor_type::LocomotorKind;
using util::native_x87::detail::wrap_sub;
namespace plan = parallel_pass::plan;

// Below this lepton distance from its head the walker arrives this frame.
constexpr std::int32_t kWalkReach = 17;
// The speed fraction of a stepping walker, in 65536ths.
constexpr std::int32_t kFullSpeed = 65536;

MoverSlot slot_of(const MovementJob& job) { return {job.generation, job.slot}; }

MovePlan resting(const MovementJob& job, const GameEntity& e) {
  return plan::WalkIdle{e.is_active() && movement_tick::idle_finish_changes(e), slot_of(job)};
}

// No head, a destination: the path runtime decides.
MovePlan path_branch(const ParallelMoveView& view, const MovementJob& job, const GameEntity& e, bool steady) {
  // A direction left goes through the walk admission, and a run-out timer
  // asks for a path: both run serially.
  if (!movement_tick::path_used_up(e.navigation.path_replay)) return plan::Serial{steady};
  if (e.navigation.path_runtime.movement_timer.time_left(static_cast<std::int32_t>(view.frame)) <= 0) {
    return plan::Serial{steady};
  }
  return plan::WalkWaitTimer{movement_tick::walking_doing(e), slot_of(job)};
}

MovePlan stepping_branch(const ParallelMoveView& view, const MovementJob& job, const GameEntity& e,
                         const WalkRuntime& walk, bool steady) {
  const auto frame = static_cast<std::int32_t>(view.frame);
  if (e.category != EntityCategory::Infantry && movement_tick::body_turning(e.body_facing, frame))
    return plan::NoOp{slot_of(job)};
  const auto here = ground_pose::position_world_xy(e.position);
  const std::int32_t distance =
      util::native_x87::sqrt_approx_length(std::array{wrap_sub(here.x, walk.head->x), wrap_sub(here.y, walk.head->y)});
  if (distance < kWalkReach) return plan::Serial{steady};
  // The web's end frame is compared as a plain number with the frame.
  if (e.infantry && e.infantry->webbed && std::int64_t{e.seldom->web} > std::int64_t{frame}) {
    return plan::WalkWebbed{slot_of(job)};
  }
  // The serial step keeps a set scold latch while the step's own scold flag
  // is not known here, so a step with the latch set runs serially.
  if (view.speeds == nullptr || e.navigation.path_runtime.scold_latch != 0) return plan::Serial{steady};
  const rules::object_type::ObjectType* type = view.speeds->object_type(e);
  locomotion::walk_step::StepInputs inputs;
  inputs.speed = foot_speed::adjusted_speed(e, type, *view.speeds, view.rules_speed);
  inputs.crawl = movement_tick::crawl_flag(e, type);
  inputs.modifier = view.speeds->speed_modifier(e).value_or(foot_speed::kF64One);
  const auto step = locomotion::walk_step::advance_pure(e, inputs, frame, view.terrain, view.path_grid);
  // Cells divide toward zero, as the serial step tests its boundary.
  const auto reached = ground_pose::position_world_xy(step.position);
  if (reached.x / 256 != step.position.rx || reached.y / 256 != step.position.ry) return plan::Serial{steady};
  return plan::WalkStep{step.position, step.facing, slot_of(job)};
}

}  // namespace

MovePlan compute_walk(const ParallelMoveView& view, const MovementJob& job, const GameEntity& e, bool steady) {
  if (!e.locomotor) util::invariant_failed("Walk locomotor");
  const auto* walk = e.locomotor->runtime_payload.get_if<WalkRuntime>();
  if (walk == nullptr || (!walk->head && !walk->destination)) return resting(job, e);
  // A walking mover the serial walker cannot snapshot is left alone by it.
  if (!movement_tick::snapshot_mover(view.store, job.id, false)) return plan::Serial{steady};
  if (walk->head) return stepping_branch(view, job, e, *walk, steady);
  return path_branch(view, job, e, steady);
}

bool is_walk_plan(const MovePlan& p) {
  return std::holds_alternative<plan::WalkIdle>(p) || std::holds_alternative<plan::WalkWaitTimer>(p) ||
         std::holds_alternative<plan::WalkWebbed>(p) || std::holds_alternative<plan::WalkStep>(p);
}

bool writes_entity(const MovePlan& p) {
  if (const auto* idle = std::get_if<plan::WalkIdle>(&p)) return idle->finish;
  if (const auto* wait = std::get_if<plan::WalkWaitTimer>(&p)) return wait->clear_action;
  return std::holds_alternative<plan::WalkWebbed>(p) || std::holds_alternative<plan::WalkStep>(p);
}

bool apply_walk(MoveWorld& world, const MovementJob& job, const MovePlan& p) {
  if (const auto* idle = std::get_if<plan::WalkIdle>(&p)) {
    if (!idle->finish) return true;
    if (GameEntity* e = parallel_pass::find_and_wake(world.store, job.id, idle->at)) {
      locomotion::walk_step::finish_idle(*e);
    }
    return true;
  }
  if (const auto* wait = std::get_if<plan::WalkWaitTimer>(&p)) {
    if (!wait->clear_action) return true;
    GameEntity* e = parallel_pass::find_and_wake(world.store, job.id, wait->at);
    if (e != nullptr && movement_tick::walking_doing(*e))
      std::get<mission::leaf::InfantryMissionLeaf>(e->mission_leaf).doing = -1;
    return true;
  }
  if (const auto* webbed = std::get_if<plan::WalkWebbed>(&p)) {
    GameEntity* e = parallel_pass::find_and_wake(world.store, job.id, webbed->at);
    if (e == nullptr) return true;
    if (e->locomotor && e->locomotor->kind == LocomotorKind::Walk) {
      if (auto* walk = e->locomotor->runtime_payload.get_if<WalkRuntime>()) walk->animation_moving = false;
    }
    e->navigation.path_runtime.scold_latch = 0;
    return true;
  }
  if (const auto* step = std::get_if<plan::WalkStep>(&p)) {
    GameEntity* e = parallel_pass::find_and_wake(world.store, job.id, step->at);
    if (e == nullptr) return true;
    if (e->locomotor && e->locomotor->kind == LocomotorKind::Walk) {
      auto* walk = e->locomotor->runtime_payload.get_if<WalkRuntime>();
      if (walk != nullptr && walk->head) walk->animation_moving = true;
    }
    e->foot_speed.set_speed_fraction(kFullSpeed);
    e->navigation.path_runtime.path_blocked = false;
    e->body_facing = step->facing;
    e->position = step->position;
    return true;
  }
  util::invariant_failed("apply_walk takes a walk movement plan");
}

}  // namespace sim::movement::walk_plan
