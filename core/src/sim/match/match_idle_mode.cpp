/*
 * Routes an object's entry into idle mode by its category and answers the questions that entry
 * asks. Control runs from the entry points through dispatch to the category's own routine, and the
 * vehicle and infantry base routines call back into the services here. Those services hold no
 * object state: they look the object up by id on each call and pass changes on to the mission
 * authority or the movement in use. Errors from the steps end here as a warning plus a plain
 * answer, so callers never receive them.
 */
#include "sim/match/match_idle_mode.h"

#include "rules/mission_data.h"
#include "rules/ruleset/rule_set.h"
#include "sim/combat/greatest_threat_candidate.h"
#include "sim/game_entity/combat/combat_weapon.h"
#include "sim/house/houses.h"
#include "sim/lifecycle/uninit_context.h"
#include "sim/mission/world_missions.h"
#include "sim/unit_ai/idle_mode.h"
#include "sim/unit_ai/neighbours.h"
#include "sim/world/frame_effects.h"
#include "sim/world/simulation.h"
#include "sim/world/world_reads.h"
#include "sim/world/world_spawn/vehicle_deploy.h"
#include "sim/world_movers/movement_wiring.h"
#include "util/log.h"

namespace sim::match::match_idle_mode {

namespace {

using game_entity::GameEntity;
using map::entities::EntityCategory;
using world::Simulation;
using world::frame_hosts::StepResult;
using world::frame_inputs::FrameInputs;

constexpr std::string_view kLogTarget = "match_idle_mode";

}  // namespace

// movement_ is a reference to the owner's pointer, not a copy of it, so each call reads whichever
// neighbours are set at that moment. The pointer variable must outlive this object and must be set
// before the call.
world::infantry_destination::InfantryDestinationServices& MatchIdleModeServices::infantry_destination(
    Simulation& world) {
  return movement_->scatter(world);
}

// The one step that can refuse a destination. apply_destination reports success whatever happens,
// so a caller that needs the refusal has to ask here first.
util::Result<void> MatchIdleModeServices::preflight_represented(Simulation& world, FrameInputs&, std::uint64_t id,
                                                                const components::NavTargetRef& target) {
  if (!authority_.preflight_move(world, id, target)) return util::fail("the mission refuses the destination");
  return {};
}

StepResult<> MatchIdleModeServices::apply_destination(Simulation& world, FrameInputs&, std::uint64_t id,
                                                      const components::NavTargetRef& target) {
  authority_.assign_destination(world, id, target);
  return {};
}

// The last argument is ignored, so every mode queues alike. The queueing is stamped with the
// session's current binary frame.
void MatchIdleModeServices::mission_queue_exact(Simulation& world, FrameInputs&, std::uint64_t id, std::int32_t mission,
                                                std::uint8_t) {
  authority_.mission_queue_exact(world, id, mission, world.session.binary_frame);
}

StepResult<> MatchIdleModeServices::assign_target_none(Simulation& world, FrameInputs&, std::uint64_t id) {
  authority_.clear_target_represented(world, id);
  return {};
}

void MatchIdleModeServices::assign_null_destination(Simulation& world, FrameInputs&, std::uint64_t id) {
  authority_.assign_null_destination(world, id);
}

// Only the first radio slot is addressed; contacts in later slots hear nothing. The message is cut
// to its low eight bits, so 261 would go out as 5.
void MatchIdleModeServices::transmit_to_contact(Simulation& world, FrameInputs&, std::uint64_t id,
                                                std::int32_t message) {
  const GameEntity* e = world.substrate.store.get(id);
  if (e == nullptr) return;
  const auto& slots = e->seldom->radio_contacts->slots;
  // The empty test must come first, since front() on an empty list is undefined. A first slot that
  // exists may still hold no contact.
  if (slots.empty() || !slots.front()) return;
  movement_->transmit(id, *slots.front(), static_cast<std::uint8_t>(message));
}

bool MatchIdleModeServices::is_armed(const Simulation& world, const FrameInputs& inputs, std::uint64_t id) const {
  const GameEntity* e = world.substrate.store.get(id);
  const auto* type = world::world_reads::type_of(world, inputs.rules, id);
  // Either lookup can come back null, and both results are dereferenced below; an object without a
  // known type counts as unarmed.
  if (e == nullptr || type == nullptr) return false;
  return combat::greatest_threat::is_armed(inputs.rules, *type,
                                           combat::combat_weapon::rank_of(e->veterancy.raw.bits()));
}

bool MatchIdleModeServices::carries_passengers(const Simulation& world, std::uint64_t id) const {
  const GameEntity* e = world.substrate.store.get(id);
  return e != nullptr && passenger::PassengerRole::passenger_count(*e->passenger_role) > 0;
}

bool MatchIdleModeServices::team_member(const Simulation& world, std::uint64_t id) const {
  return movement_->in_team(world, id);
}

movement::track_host::IdleGuardFacts MatchIdleModeServices::idle_guard_facts(const Simulation& world,
                                                                             const FrameInputs& inputs,
                                                                             std::uint64_t id) const {
  // The rules' threshold is filled in before the lookup, so even a missing object returns it. An
  // owner without a stored house leaves owner_iq at its default.
  movement::track_host::IdleGuardFacts facts{.guard_area_iq = inputs.rules.general.guard_area};
  const GameEntity* e = world.substrate.store.get(id);
  if (e == nullptr) return facts;
  if (const house::HouseState* house = world.houses.get(e->owner)) facts.owner_iq = house->current_iq;
  facts.team_member = team_member(world, id);
  facts.slave = e->seldom->slave->owner.has_value();
  // No bunker links a unit yet.
  return facts;
}

// The target and the destination enter the choice only as present or absent; which object or cell
// they name plays no part. A missing object is told to leave its mission alone.
std::int32_t MatchIdleModeServices::idle_mode_selection(const Simulation& world, std::uint64_t id, std::int32_t current,
                                                        std::int32_t effective, std::int32_t pick) const {
  const GameEntity* e = world.substrate.store.get(id);
  if (e == nullptr) return unit_ai::kLeaveAlone;
  return unit_ai::foot_enter_idle_mode_selection(rules_.mission_control, false, unit_ai::mission_of(current),
                                                 e->attack_target.target.has_value(), e->navigation.nav_com.has_value(),
                                                 unit_ai::mission_of(effective), pick);
}

bool MatchIdleMode::enter(Simulation& world, FrameInputs& inputs, std::uint64_t id) {
  return dispatch(world, inputs, id, false);
}

// The answer means different things by category: vehicles and infantry report whether they
// entered, while aircraft and buildings answer false even when their work was done. Do not read
// false as a failure. The unlimbo flag reaches vehicles only.
bool MatchIdleMode::dispatch(Simulation& world, FrameInputs& inputs, std::uint64_t id, bool unlimbo) {
  const GameEntity* e = world.substrate.store.get(id);
  if (e == nullptr) return false;
  switch (e->category) {
    case EntityCategory::Unit: {
      const auto entered = world::idle_mode::unit_enter_idle_mode(world, inputs, id, unlimbo, services_);
      if (!entered) {
        util::log::warn(kLogTarget, "{} vehicle idle entry: {}", id, entered.error().cause);
        return false;
      }
      return *entered;
    }
    case EntityCategory::Infantry:
      // The null test guards the dereference: before set_ai_neighbours has run, infantry answer
      // false here and nothing else happens.
      return ai_ != nullptr && unit_ai::infantry_enter_idle_mode(world, inputs, id, *ai_);
    case EntityCategory::Aircraft:
      movement_->aircraft_enter_idle_mode(world, inputs, id, true);
      return false;
    case EntityCategory::Structure:
      // The idle entry asks for no build-up.
      if (const auto mission = world::world_spawn::vehicle_deploy::building_enter_idle_mode(
              world, false, false, world.session.binary_frame, id)) {
        services_.mission_queue_exact(world, inputs, id, *mission, 0);
      }
      return false;
    default:
      return false;
  }
}

bool MatchIdleMode::enter(Simulation& world, std::uint64_t id) {
  FrameInputs inputs{rules_, {}, 0, {}};
  return enter(world, inputs, id);
}

// For infantry this runs the base step alone and does not touch ai_, so it works even while enter
// would still turn infantry away.
bool MatchIdleMode::enter_foot(Simulation& world, FrameInputs& inputs, std::uint64_t id, bool infantry) {
  if (!infantry) return enter(world, inputs, id);
  auto base = world::idle_mode::foot_enter_idle_base_with(world, inputs, id, true, services_);
  if (!base) {
    util::log::warn(kLogTarget, "{} infantry idle base: {}", id, base.error().cause);
    return false;
  }
  return *base;
}

void MatchIdleMode::idle_navigation_list(Simulation& world, FrameInputs& inputs, std::uint64_t id) {
  movement::nav_list::handle_navigation_list(world.substrate.store, services_.nav_list(world), id);
  // Follow-ups are applied after the list has been handled, so those it leaves pending take effect
  // within this call. If applying them fails, nothing here undoes what the list already did.
  if (auto applied = world::frame_hosts::apply_pending_follow_ups(world, inputs); !applied) {
    util::log::warn(kLogTarget, "{} idle navigation list: {}", id, applied.error().cause);
  }
}

// An empty result covers two cases, a failed question and one answered without a decision; only
// the log tells them apart. The answer is taken before the follow-ups run, so a failure there is
// logged but the decision still goes back to the caller.
std::optional<std::int32_t> MatchIdleMode::idle_mission_decision(Simulation& world, FrameInputs& inputs,
                                                                 std::uint64_t id, std::int32_t choice) {
  const auto answer = services_.idle_mission_answer(world, inputs, id, choice);
  if (!answer) {
    util::log::warn(kLogTarget, "{} idle mission question: {}", id, answer.error().cause);
    return std::nullopt;
  }
  if (auto applied = world::frame_hosts::apply_pending_follow_ups(world, inputs); !applied) {
    util::log::warn(kLogTarget, "{} idle mission question: {}", id, applied.error().cause);
  }
  return *answer;
}

void MatchIdleMode::unlimbo_idle_mode(Simulation& world, const world::lifecycle::UninitContext& context,
                                      std::uint64_t id) {
  // Each part falls back on its own: a context without rules uses the match's rules, and one
  // without effects gets an empty set that is dropped on return.
  FrameInputs inputs{context.rules != nullptr ? *context.rules : rules_,
                     context.effects != nullptr ? context.effects->reborrow() : world::frame_effects::FrameEffects{},
                     0,
                     {}};
  (void)dispatch(world, inputs, id, true);
  // Promotion must follow dispatch, because dispatch may be what queued the mission to be started.
  // Its answer is discarded on purpose: a building that has just queued a mission answers false,
  // and testing that would leave the mission waiting.
  authority_.mission_host_promote(world, id, world.session.binary_frame);
}

}  // namespace sim::match::match_idle_mode
