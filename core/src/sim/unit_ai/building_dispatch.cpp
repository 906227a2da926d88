/*
 * Runs one mission step for a building when its dispatch timer has run out, then restarts that
 * timer with the number of frames the step answered. The dispatch picks a step by the building's
 * current mission: guarding runs here, attacking goes to the attack mission, and mission 20 goes
 * to a neighbour's handler. A step may change the world through follow-ups, so objects are looked
 * up again by id afterwards. Delays draw from the shared scenario random stream, so the number and
 * order of draws is part of the simulation's result.
 */
#include "sim/unit_ai/building_dispatch.h"

#include <optional>
#include <variant>

#include "rules/object_type.h"
#include "rules/ruleset/rule_set.h"
#include "sim/unit_ai/building_attack.h"
#include "sim/unit_ai/building_steps.h"
#include "sim/unit_ai/common_steps.h"
#include "sim/unit_ai/foot_dispatch.h"
#include "sim/world/simulation.h"
#include "sim/world/world_reads.h"
#include "util/panic.h"

namespace sim::unit_ai {

namespace {

using game_entity::GameEntity;
using rules::object_type::ObjectType;

constexpr std::int32_t kConstruction = 18;

std::int32_t frame_of(const Simulation& world) { return static_cast<std::int32_t>(world.session.binary_frame); }

const ObjectType* building_type(const Simulation& world, const FrameInputs& inputs, std::uint64_t id) {
  const GameEntity* e = world.substrate.store.get(id);
  if (e == nullptr || e->category != map::entities::EntityCategory::Structure) return nullptr;
  return world::world_reads::object_type_of(world, inputs.rules, *e);
}

// Armed: the type names a primary weapon. Occupants that fire count once
// the passenger roles answer for them.
bool armed(const ObjectType& type) { return type.primary().has_value(); }

// An aa_rate of 10 gives 10, 11 or 12 frames. The sum is made unsigned, so a huge rate wraps
// instead of overflowing a signed value.
std::int32_t aa_delay(Simulation& world, const FrameInputs& inputs, std::int32_t mission) {
  const std::int32_t aa_rate = inputs.rules.mission_control.entries[static_cast<std::size_t>(mission)].aa_rate;
  const std::uint32_t draw = world.scenario_rng.next_range_u32_inclusive(0, 2);
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(aa_rate) + draw);
}

// The idle delay at the end of the guard step.
std::int32_t idle_delay(Simulation& world, const FrameInputs& inputs, std::uint64_t id) {
  const ObjectType* type = building_type(world, inputs, id);
  if (type == nullptr) return 0;
  const GameEntity* e = world.substrate.store.get(id);
  // With no current mission the rate is taken from Guard's entry, because the "no mission" value
  // is not a table index.
  const std::int32_t m = mission_of(e->mission.current) == kNoMission ? kGuard : mission_of(e->mission.current);
  const std::int32_t rate = inputs.rules.mission_control.entries[static_cast<std::size_t>(m)].rate;
  // The draw comes before the choice below, so both kinds of building use exactly one random
  // number.
  const auto r = static_cast<std::int32_t>(world.scenario_rng.next_range_u32_inclusive(0, 2));
  // With a rate of 15, a repairing type waits 15 to 17 frames and other types 45 to 47.
  return type->behaviour.unit_repair ? rate + r : r + 3 * rate;
}

// Takes one of three ways: an armed type looks at its target, a type with the stupid guard flag
// waits a fixed time, and the rest begin their idle body once and wait. Each way applies the
// follow-ups before it answers, and a failure there ends the step without a delay.
StepResult<std::int32_t> guard_step(Simulation& world, FrameInputs& inputs, std::uint64_t id,
                                    AiNeighbours& neighbours) {
  const std::int32_t frame = frame_of(world);
  gattling_step(world, inputs, id, true);
  const ObjectType* type = building_type(world, inputs, id);
  if (type == nullptr) {
    if (auto applied = apply_follow_ups(world, inputs); !applied) return std::unexpected(applied.error());
    return 0;
  }
  const GameEntity* e = world.substrate.store.get(id);
  const std::int32_t m = mission_of(e->mission.current) == kNoMission ? kGuard : mission_of(e->mission.current);
  if (armed(*type)) {
    const bool empty_garrison = type->building_services.can_be_occupied;
    GameEntity* w = world.substrate.store.get_mut(id);
    auto* leaf = std::get_if<mission::leaf::BuildingMissionLeaf>(&w->mission_leaf);
    if (leaf == nullptr) util::invariant_failed("Building Mission leaf writer used for another category");
    leaf->ready_latch = 1;
    std::int32_t delay = 1;
    // Without a target, or for types that can be occupied or are EMP cannons, the building stays
    // on guard and waits. Otherwise Attack is queued and the delay stays 1.
    if (!w->attack_target.target || empty_garrison || type->behaviour.emp_pulse_cannon) {
      // This draw happens before the follow-ups are applied, while the idle delay at the end draws
      // after them. Moving either would reorder the random stream.
      delay = aa_delay(world, inputs, m);
    } else {
      neighbours.authority.mission_queue_exact(world, id, kAttack, frame);
    }
    if (auto applied = apply_follow_ups(world, inputs); !applied) return std::unexpected(applied.error());
    return delay;
  }
  if (type->behaviour.has_stupid_guard_mode) {
    if (auto applied = apply_follow_ups(world, inputs); !applied) return std::unexpected(applied.error());
    return kStupidGuardDelay;
  }
  // State 0 marks a guard whose idle body has not begun. Setting it to 1, even without a body,
  // keeps later guard steps from beginning it again.
  if (e->mission.handler_state == 0) {
    // A building without a body part has no idle body to begin.
    if (e->building->building_body.has_value())
      world.substrate.store.begin_building_body(id, 1, static_cast<std::uint32_t>(frame));
    world.substrate.store.get_mut(id)->mission.handler_state = 1;
  }
  if (auto applied = apply_follow_ups(world, inputs); !applied) return std::unexpected(applied.error());
  return idle_delay(world, inputs, id);
}

}  // namespace

bool building_handler_due(const Simulation& world, std::uint64_t id, std::int32_t frame) {
  const GameEntity* e = world.substrate.store.get(id);
  if (e == nullptr || !e->lifecycle.object_alive || e->death.dying) return false;
  return e->mission.dispatch_timer.has_run_out(frame) && e->health.current >= 1;
}

StepResult<> dispatch_building_mission(Simulation& world, FrameInputs& inputs, std::uint64_t id,
                                       AiNeighbours& neighbours) {
  const std::int32_t frame = frame_of(world);
  // Not being due is a success that leaves the building and its timer untouched.
  if (!building_handler_due(world, id, frame)) return {};
  const std::int32_t mission = mission_of(world.substrate.store.get(id)->mission.current);
  // Missions without a case of their own keep this delay.
  std::optional<std::int32_t> frames = kIdleDelay;
  switch (mission) {
    case kGuard:
    case kSticky:
    case kAreaGuard: {
      // An error leaves before the timer is restarted.
      auto guarded = guard_step(world, inputs, id, neighbours);
      if (!guarded) return std::unexpected(guarded.error());
      frames = *guarded;
      break;
    }
    case kAttack: {
      auto attacked = mission_attack(world, inputs, id, neighbours);
      if (!attacked) return std::unexpected(attacked.error());
      frames = *attacked;
      break;
    }
    case kConstruction:
      frames = 1;
      break;
    case 20: {  // Repair: its owner's handler (an airfield's reload)
      auto handled = neighbours.foot.other_mission(world, inputs, id, mission);
      if (!handled) {
        // The handler's error carries just a message here, so the tick, the building and the frame
        // are added for the frame's caller.
        return std::unexpected(world::frame_error::FrameAdvanceError{handled.error().message(), world.session.tick, id,
                                                                     world.session.binary_frame});
      }
      frames = *handled;
      break;
    }
    case 16:  // Unload
    case 19:  // Selling
      // Their handlers report no delay until they are built.
      frames = std::nullopt;
      break;
    default:
      break;
  }
  // With no delay the timer stays run out, so the building is due again at the next dispatch.
  if (!frames) return {};
  // The step may have removed the building, hence the fresh lookup. The timer counts from the
  // frame read at the start.
  if (GameEntity* w = world.substrate.store.get_mut(id)) {
    w->mission.dispatch_timer = timer::CdTimer::started(frame, *frames);
  }
  return {};
}

}  // namespace sim::unit_ai
