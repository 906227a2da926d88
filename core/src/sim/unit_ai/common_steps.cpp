/*
 * Runs the per-frame upkeep around an object's mission and strings it into a vehicle's whole AI
 * turn. The turn goes through the chain before the mission, the dropping of a passive target, the
 * visit count, the mission dispatch, the passive target search and the closing steps. Objects are
 * passed as ids and looked up in the entity store again by the steps, because an earlier step may
 * have changed them. World follow-ups are applied between steps so that the next one sees their
 * results, and a failure there ends the turn with an error.
 */
#include "sim/unit_ai/common_steps.h"

#include "rules/ruleset/rule_set.h"
#include "sim/combat/onyx_attach_effects.h"
#include "sim/combat/onyx_emp.h"
#include "sim/entity_store/hot_value.h"
#include "sim/game_entity/emp_switch.h"
#include "sim/house/houses.h"
#include "sim/unit_ai/foot_dispatch.h"
#include "sim/unit_ai/target_upkeep.h"
#include "sim/unit_ai/visit_report.h"
#include "sim/world/frame_hosts.h"
#include "sim/world/simulation.h"

namespace sim::unit_ai {

namespace {

using game_entity::GameEntity;
using map::entities::EntityCategory;

constexpr std::uint8_t kRestMark = 0x01;

std::int32_t frame_of(const Simulation& world) { return static_cast<std::int32_t>(world.session.binary_frame); }

// An id the store does not hold counts as not resting, so a step that needs the object must still
// test for it.
bool resting(const Simulation& world, std::uint64_t id) {
  const auto looked = world.substrate.store.get_and_quiet(id);
  return looked && (looked->second & kRestMark) != 0;
}

bool owner_is_human(const Simulation& world, const GameEntity& e) {
  const house::HouseState* house = world.houses.get(e.owner);
  return house != nullptr && house->is_human;
}

// The curtain's tint pulse advances while the curtain runs or its tint is
// still on; a resting object's tint waits.
void iron_tint_step(Simulation& world, std::uint64_t id) {
  const GameEntity* e = world.substrate.store.get(id);
  if (e == nullptr || !e->invulnerability || resting(world, id)) return;
  const std::int32_t now = frame_of(world);
  // Both must be over before the step is skipped: a run-out timer with the tint at stage 2 still
  // updates. The update is handed the scenario's random generator, so skipping it also leaves that
  // generator untouched.
  if (e->invulnerability->timer.time_left(now) <= 0 && e->invulnerability->tint_stage == 0) return;
  world.substrate.store.get_mut(id)->invulnerability->update_tint(now, world.scenario_rng);
}

// The berserk countdown: ending berserk clears the target when the
// authority admits it and queues Guard for a human player's object, Hunt
// otherwise (also for an owner that is not found).
void berserk_step(Simulation& world, std::uint64_t id, AiNeighbours& neighbours) {
  const GameEntity* e = world.substrate.store.get(id);
  if (e == nullptr || !e->berserk.active) return;
  GameEntity* w = world.substrate.store.get_mut(id);
  w->berserk.timer -= 1;
  // A timer of 2 survives this visit as 1; a timer of 1 reaches 0 and ends berserk now.
  if (w->berserk.timer > 0) return;
  w->berserk.timer = 0;
  w->berserk.active = false;
  const bool human = owner_is_human(world, *w);
  neighbours.authority.clear_target_represented(world, id);
  neighbours.authority.queue_mission(world, id, human ? kGuard : kHunt);
}

// Opening and closing doors settle once their timer runs out.
void door_step(Simulation& world, std::uint64_t id, std::int32_t frame) {
  const GameEntity* e = world.substrate.store.get(id);
  if (e == nullptr) return;
  const door::DoorPhase phase = e->door.phase;
  if (phase != door::DoorPhase::Opening && phase != door::DoorPhase::Closing) return;
  if (!e->door.timer.has_run_out(frame)) return;
  world.substrate.store.get_mut(id)->door.phase =
      phase == door::DoorPhase::Opening ? door::DoorPhase::OpenStable : door::DoorPhase::ClosedStable;
}

}  // namespace

StepResult<> apply_follow_ups(Simulation& world, FrameInputs& inputs) {
  return world::frame_hosts::apply_pending_follow_ups(world, inputs);
}

bool ai_alive(const Simulation& world, std::uint64_t id) {
  const GameEntity* e = world.substrate.store.get(id);
  return e != nullptr && e->lifecycle.object_alive;
}

void stage_step(Simulation& world, std::uint64_t id, std::int32_t frame) {
  const GameEntity* e = world.substrate.store.get(id);
  if (e == nullptr || e->category == EntityCategory::Structure || resting(world, id)) return;
  const std::optional<stage::StageClass> now = world.substrate.store.stage(id);
  if (!now) return;
  const bool due = now->timer.has_run_out(frame) && now->rate_ != 0;
  // Mutable access is taken only when something will be written: a step that is due, or a changed
  // mark from an earlier step to clear.
  if (!due && now->changed == 0) return;
  stage::StageClass* s = world.substrate.store.stage_mut(id);
  if (!s->timer.has_run_out(frame)) {
    s->changed = 0;
    return;
  }
  // A rate of 0 gets here only with an old changed mark, which this clears; the value and the
  // timer stay as they are.
  s->changed = s->rate_ != 0 ? 1 : 0;
  if (s->rate_ != 0) {
    s->timer = timer::CdTimer::started(frame, s->rate_);
    // The sum is made unsigned so that it wraps: 2147483647 plus 1 becomes -2147483648, where a
    // signed overflow would be undefined.
    s->value_ =
        static_cast<std::int32_t>(static_cast<std::uint32_t>(s->value_) + static_cast<std::uint32_t>(s->increment));
  }
}

namespace {

// The Onyx steps that open the chain; false when the object is no longer
// alive. The surface conversion, the passenger turret, powered-by sources,
// operators, drivers, radar jammers and bounties are not kept yet.
StepResult<bool> onyx_common_steps(Simulation& world, FrameInputs& inputs, std::uint64_t id, AiNeighbours& neighbours) {
  if (!ai_alive(world, id)) return false;
  if (neighbours.attach_effects != nullptr) neighbours.attach_effects->update(world, inputs.rules, id);
  if (neighbours.emp != nullptr) {
    combat::onyx_emp::WorldEmpSwitch host(world, inputs.rules, *neighbours.emp);
    game_entity::emp_switch::update_onyx_emp_operability(world.substrate.store, id, host);
    if (auto applied = apply_follow_ups(world, inputs); !applied) return std::unexpected(applied.error());
  }
  return true;
}

}  // namespace

StepResult<bool> techno_common_steps(Simulation& world, FrameInputs& inputs, std::uint64_t id,
                                     std::optional<bool> /*turret_sample*/, AiNeighbours& neighbours) {
  if (inputs.rules.onyx_plays) {
    auto onyx = onyx_common_steps(world, inputs, id, neighbours);
    if (!onyx || !*onyx) return onyx;
  }
  iron_tint_step(world, id);
  berserk_step(world, id, neighbours);
  if (auto applied = apply_follow_ups(world, inputs); !applied) return std::unexpected(applied.error());
  // Asked after the berserk step's follow-ups are in, so the test reads the target as they left
  // it.
  if (allied_target_drops(world, inputs, id)) neighbours.authority.clear_target_represented(world, id);
  if (auto applied = apply_follow_ups(world, inputs); !applied) return std::unexpected(applied.error());
  // A resting object skips its doors but still goes on to its mission.
  if (resting(world, id)) return true;
  door_step(world, id, frame_of(world));
  return true;
}

bool mission_counter_step(Simulation& world, FrameInputs&, std::uint64_t id, VisitReport&) {
  world.substrate.store.count_mission_ai_visit(id);
  return true;
}

void techno_common_post(Simulation& world, FrameInputs& inputs, std::uint64_t id,
                        combat::onyx_emp::EmpNeighbours* emp) {
  const std::int32_t frame = frame_of(world);
  // The stage step makes its own checks and does not ask for the alive flag, so an object that is
  // stored but no longer alive can still animate.
  stage_step(world, id, frame);
  const GameEntity* e = world.substrate.store.get(id);
  if (e != nullptr && e->lifecycle.object_alive) {
    const auto flashing = entity_store::hot_value(world.substrate.store, id, &entity_store::HotComponents::flashing);
    // The count stops at 0: 2 goes to 1, then to 0, and stays there without taking mutable access.
    if (flashing && flashing->frames() != 0) {
      flashing::Flashing* flash = world.substrate.store.flashing_mut(id);
      flash->frames_ -= 1;
    }
  }
  if (emp != nullptr && inputs.rules.onyx_plays) {
    combat::onyx_emp::WorldEmpSwitch host(world, inputs.rules, *emp);
    game_entity::emp_switch::tick_onyx_emp(world.substrate.store, id, host);
  }
}

StepResult<bool> unit_techno_bracket(Simulation& world, FrameInputs& inputs, std::uint64_t id, VisitReport& report,
                                     AiNeighbours& neighbours) {
  auto common = techno_common_steps(world, inputs, id, std::nullopt, neighbours);
  if (!common) return common;
  // The chain tests the alive flag only with Onyx in play and only at its start, so it is tested
  // here before the mission.
  if (!*common || !ai_alive(world, id)) return false;
  clear_passive_target_off_mission(world, id, neighbours);
  if (auto applied = apply_follow_ups(world, inputs); !applied) return std::unexpected(applied.error());
  if (!mission_counter_step(world, inputs, id, report)) return true;
  auto dispatched = dispatch_foot_mission(world, inputs, id, neighbours);
  // A failed mission is noted in the report and the turn still answers true, unlike the failures
  // above, which go to the caller; the target search and the closing steps are left out.
  if (!dispatched) {
    report.set_stop(world, id, dispatched.error().message());
    return true;
  }
  report.first_activity = report.first_activity || *dispatched;
  neighbours.scans.passive_acquire_step(world, inputs, id);
  techno_common_post(world, inputs, id, neighbours.emp);
  return true;
}

}  // namespace sim::unit_ai
