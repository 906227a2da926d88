/*
 * Runs one object's AI turn in an order fixed by its category. techno_ai_shell does the early
 * steps on missions, counters and health, then hands over to the category's own sequence, which
 * for infantry, aircraft and buildings goes from the common steps through passive acquisition to
 * the closing steps. A step that answers false ends the turn quietly, while a failure is written
 * into the report as its stop. Steps may change or remove the object, so later code looks it up
 * again by id instead of keeping a pointer.
 */
#include "sim/unit_ai/shell.h"

#include <array>
#include <variant>

#include "sim/entity_store/hot_value.h"
#include "sim/house/power_world.h"
#include "sim/mission/authority.h"
#include "sim/unit_ai/building_attack.h"
#include "sim/unit_ai/building_dispatch.h"
#include "sim/unit_ai/building_repair.h"
#include "sim/unit_ai/building_steps.h"
#include "sim/unit_ai/common_body.h"
#include "sim/unit_ai/common_steps.h"
#include "sim/unit_ai/foot_dispatch.h"
#include "sim/unit_ai/target_upkeep.h"
#include "sim/unit_ai/visit_report.h"
#include "sim/world/simulation.h"

namespace sim::unit_ai {

namespace {

using game_entity::GameEntity;
using map::entities::EntityCategory;
using mission::leaf::AircraftMissionLeaf;
using mission::leaf::InfantryMissionLeaf;

constexpr std::int32_t kParadropOverfly = 27;
constexpr std::int32_t kSpyplaneOverfly = 31;
// Doubles as the value a counter reaches by wrapping below 0, so a finished count turns idle by
// itself.
constexpr std::uint32_t kFiringIdle = UINT32_MAX;
// Infantry actions during which a soldier at no health keeps it.
constexpr std::array<std::int32_t, 10> kDyingActions{11, 12, 13, 14, 15, 20, 21, 34, 35, 36};

std::int32_t frame_of(const Simulation& world) { return static_cast<std::int32_t>(world.session.binary_frame); }

// Expects a number already passed through mission_of, so an out-of-range stored mission arrives as
// -1 and does not keep the latch.
bool keeps_action_latch(std::int32_t current) {
  return current == kAttack || current == kParadropOverfly || current == kSpyplaneApproach ||
         current == kSpyplaneOverfly;
}

// Clears the latch once the aircraft is on a mission outside the keeping set. It runs before this
// turn's steps, so they see the cleared latch. Mutable access is taken only when there is
// something to clear.
void aircraft_latch_step(Simulation& world, std::uint64_t id) {
  const GameEntity* e = world.substrate.store.get(id);
  if (e == nullptr || !std::holds_alternative<AircraftMissionLeaf>(e->mission_leaf)) return;
  if (keeps_action_latch(mission_of(e->mission.current))) return;
  if (std::get<AircraftMissionLeaf>(e->mission_leaf).action_latch == 0) return;
  std::get<AircraftMissionLeaf>(world.substrate.store.get_mut(id)->mission_leaf).action_latch = 0;
}

// Counts down once per turn: 2, 1, 0, then the unsigned decrement wraps to UINT32_MAX, which is
// kFiringIdle, and the next turn returns early. Changing the idle value would break this ending.
void firing_counter_step(Simulation& world, std::uint64_t id) {
  const auto firing =
      entity_store::hot_value(world.substrate.store, id, &entity_store::HotComponents::unit_firing_counter);
  if (!firing || *firing == kFiringIdle) return;
  std::uint32_t* counter = world.substrate.store.unit_firing_counter_mut(id);
  *counter -= 1;
}

// Health of 0 or less goes back up to 1 unless the soldier is in one of the dying actions, where
// it has to stay as it is.
void infantry_health_floor(Simulation& world, std::uint64_t id) {
  const GameEntity* e = world.substrate.store.get(id);
  if (e == nullptr || e->health.current > 0) return;
  const auto* leaf = std::get_if<InfantryMissionLeaf>(&e->mission_leaf);
  if (leaf == nullptr) return;
  for (const std::int32_t action : kDyingActions) {
    if (leaf->doing == action) return;
  }
  world.substrate.store.get_mut(id)->health.current = 1;
}

// The steps of an infantry, aircraft or building around its mission handler
// after the common chain; false ends the turn.
StepResult<bool> before_handler(Simulation& world, FrameInputs& inputs, std::uint64_t id, VisitReport& report,
                                std::optional<bool> turret_sample, AiNeighbours& neighbours) {
  auto common = techno_common_steps(world, inputs, id, turret_sample, neighbours);
  // Passes on both an error and a plain false unchanged, so the caller can tell a failure from an
  // early end.
  if (!common || !*common) return common;
  clear_passive_target_off_mission(world, id, neighbours);
  // Clearing the passive target may only have queued the change, so it is applied here, before the
  // mission counter step runs.
  if (auto applied = apply_follow_ups(world, inputs); !applied) return std::unexpected(applied.error());
  return mission_counter_step(world, inputs, id, report);
}

// The after-acquisition steps; false ends the turn (a failure becomes the
// report's stop, which stops the frame).
bool after_acquisition(Simulation& world, FrameInputs& inputs, std::uint64_t id, bool rest_mark, VisitReport& report,
                       AiNeighbours& neighbours) {
  auto after = techno_after_acquisition(world, inputs, id, rest_mark, report, neighbours.spawns);
  if (!after) {
    report.set_stop(world, id, after.error().cause);
    return false;
  }
  return *after;
}

void infantry_turn(Simulation& world, FrameInputs& inputs, std::uint64_t id, bool rest_mark, VisitReport& report,
                   AiNeighbours& neighbours) {
  auto goes_on = before_handler(world, inputs, id, report, std::nullopt, neighbours);
  if (!goes_on) {
    report.set_stop(world, id, goes_on.error().cause);
    return;
  }
  if (!*goes_on) return;
  // The mission handler runs before the passive scan, so the scan works on whatever target and
  // mission the handler left behind.
  auto dispatched = dispatch_foot_mission(world, inputs, id, neighbours);
  if (!dispatched) {
    report.set_stop(world, id, dispatched.error().message());
    return;
  }
  // Activity is accumulated: a dispatch that reports none must not erase what an earlier step
  // recorded.
  report.first_activity = report.first_activity || *dispatched;
  neighbours.scans.passive_acquire_step(world, inputs, id);
  if (!after_acquisition(world, inputs, id, rest_mark, report, neighbours)) return;
  techno_common_post(world, inputs, id, neighbours.emp);
}

// Unlike the infantry and building turns, this one dispatches no mission handler between the
// common steps and the passive scan.
void aircraft_turn(Simulation& world, FrameInputs& inputs, std::uint64_t id, bool rest_mark, VisitReport& report,
                   AiNeighbours& neighbours) {
  auto goes_on = before_handler(world, inputs, id, report, std::nullopt, neighbours);
  if (!goes_on) {
    report.set_stop(world, id, goes_on.error().cause);
    return;
  }
  if (!*goes_on) return;
  neighbours.scans.passive_acquire_step(world, inputs, id);
  if (!after_acquisition(world, inputs, id, rest_mark, report, neighbours)) return;
  techno_common_post(world, inputs, id, neighbours.emp);
}

void building_turn(Simulation& world, FrameInputs& inputs, std::uint64_t id, bool rest_mark, VisitReport& report,
                   AiNeighbours& neighbours) {
  // Taken ahead of the common steps, so the sample is captured even when one of them ends the turn
  // early.
  world.substrate.store.capture_building_tint_sample(id, static_cast<std::uint32_t>(frame_of(world)), false);
  auto goes_on = before_handler(world, inputs, id, report, std::nullopt, neighbours);
  if (!goes_on) {
    report.set_stop(world, id, goes_on.error().cause);
    return;
  }
  if (!*goes_on) return;
  if (auto ran = dispatch_building_mission(world, inputs, id, neighbours); !ran) {
    report.set_stop(world, id, ran.error().cause);
    return;
  }
  // The mission just run can remove the building or start its death, so it is looked up afresh;
  // either case ends the turn before the scan and the closing steps.
  const GameEntity* e = world.substrate.store.get(id);
  if (e == nullptr || e->death.dying) return;
  neighbours.scans.passive_acquire_step(world, inputs, id);
  if (!after_acquisition(world, inputs, id, rest_mark, report, neighbours)) return;
  techno_common_post(world, inputs, id, neighbours.emp);
  gattling_idle(world, inputs, id);
  house::power_world::sample_building_health_for_house_update(world, id);
  // Looked up again because the steps since the last lookup can change health. A building at
  // exactly 0 health gets neither delayed fire nor repair.
  e = world.substrate.store.get(id);
  if (e == nullptr || e->health.current != 0) {
    // The call stands left of the || on purpose: with the operands swapped, activity already
    // recorded would short-circuit it and the delayed fire would not be processed this turn.
    report.first_activity = process_delayed_fire(world, inputs, id, neighbours) || report.first_activity;
    building_repair::repair_step(world, inputs.rules, id);
  }
}

}  // namespace

void promote_queued_mission(Simulation& world, std::uint64_t id, std::int32_t frame, AiNeighbours& neighbours) {
  // The authority expects an id that is still stored, and the dereference of get_mut below relies
  // on the same check.
  if (!world.substrate.store.contains(id)) return;
  if (!neighbours.authority.queued_mission_commences(world, id, frame)) return;
  mission::authority::commence_entity_mission(*world.substrate.store.get_mut(id), static_cast<std::uint32_t>(frame));
}

void object_ai_post_movement_promote_one(Simulation& world, std::uint64_t id, std::int32_t frame,
                                         AiNeighbours& neighbours) {
  const GameEntity* e = world.substrate.store.get(id);
  // Buildings are left out here, and techno_ai_shell does not promote theirs either; it does so
  // for units and infantry only.
  if (e == nullptr || e->death.dying || e->category == EntityCategory::Structure) return;
  promote_queued_mission(world, id, frame, neighbours);
  e = world.substrate.store.get(id);
  // Tests the mission after promotion: an aircraft that has just been promoted into Attack keeps
  // its release pending, while one that has just left Attack spends it now.
  if (e == nullptr || e->category != EntityCategory::Aircraft || e->mission.current == kAttack) return;
  if (!e->ammo() || !e->ammo()->pending_release) return;
  GameEntity* w = world.substrate.store.get_mut(id);
  // Clearing the flag together with the decrement makes each pending release cost one round,
  // however often this step runs.
  w->seldom->ammo->pending_release = false;
  w->seldom->ammo->current -= 1;
}

// For example, health 50 with an estimate of 80 gives 50 at once. With an estimate of 40 it
// becomes 41 on frame 4 and 44 on frame 7, stays there through frames 8 to 11, and reaches 50 on
// frame 21.
void estimated_health_step(Simulation& world, std::uint64_t id, std::int32_t frame) {
  const GameEntity* e = world.substrate.store.get(id);
  const std::optional<estimated_health::EstimatedHealth> estimate = world.substrate.store.estimated_health(id);
  if (e == nullptr || !estimate) return;
  const std::int32_t h = e->health.current;
  const std::int32_t est = estimate->value;
  const bool rise_frame = (frame & 4) != 0;
  // Equal values, and a low estimate outside the rise frames, return before mutable access is
  // taken.
  if (!(h < est || (est < h && rise_frame))) return;
  estimated_health::EstimatedHealth* w = world.substrate.store.estimated_health_mut(id);
  if (h < est) {
    w->value = h;
  } else {
    // Both -30 and anything lower end at -29, so a very low estimate climbs back in one step
    // instead of counting up through the whole gap.
    w->value = est < -30 ? -29 : est + 1;
  }
}

void techno_ai_shell(Simulation& world, FrameInputs& inputs, std::uint64_t id, bool rest_mark, VisitReport& report,
                     AiNeighbours& neighbours) {
  const GameEntity* e = world.substrate.store.get(id);
  if (e == nullptr) return;
  // Copied out now because the steps below may change the store, after which e should not be used.
  const EntityCategory category = e->category;
  const std::int32_t frame = frame_of(world);
  if (category == EntityCategory::Aircraft) aircraft_latch_step(world, id);
  if (category == EntityCategory::Unit) {
    // A finished death ends the turn here, before the firing counter, promotion and estimate touch
    // a vehicle that may be gone.
    if (neighbours.deaths.unit_death_count(world, inputs, id)) return;
    firing_counter_step(world, id);
  }
  if (category == EntityCategory::Unit || category == EntityCategory::Infantry) {
    // Promotion comes before the category's turn, so a mission that commences on this frame is
    // also the one handled on it.
    promote_queued_mission(world, id, frame, neighbours);
    if (category == EntityCategory::Infantry) infantry_health_floor(world, id);
  }
  // Runs after the infantry health floor, so a soldier lifted from 0 to 1 is estimated from 1.
  estimated_health_step(world, id, frame);
  switch (category) {
    case EntityCategory::Unit:
      // The bracket can succeed and still have left a stop in the report, so both are tested
      // before the after-acquisition steps.
      if (auto ran = unit_techno_bracket(world, inputs, id, report, neighbours); !ran) {
        report.set_stop(world, id, ran.error().cause);
      } else if (*ran && !report.stop) {
        // After the bracket's closing upkeep, which reads neither health
        // nor passengers.
        after_acquisition(world, inputs, id, rest_mark, report, neighbours);
      }
      return;
    case EntityCategory::Infantry:
      infantry_turn(world, inputs, id, rest_mark, report, neighbours);
      return;
    case EntityCategory::Aircraft:
      aircraft_turn(world, inputs, id, rest_mark, report, neighbours);
      return;
    case EntityCategory::Structure:
      building_turn(world, inputs, id, rest_mark, report, neighbours);
      return;
  }
}

}  // namespace sim::unit_ai
