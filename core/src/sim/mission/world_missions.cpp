/*
 * Carries mission, target and destination changes from the object turn, the AI turn and the
 * movement pass to the mission authority and the per-kind setters. Methods that need setters build
 * a WorldDestinationSetters for the one call, so between calls the answers hold nothing but the
 * pending list. assign_target and clear_target_through_authority act at once, while
 * assign_destination and clear_target_represented run a preflight and then append to pending_.
 * Those entries take effect when apply_follow_ups drains the list with the frame's inputs. Among
 * the answers, apply_follow_ups alone hands a movement failure back to its caller.
 */
#include "sim/mission/world_missions.h"

#include "rules/ruleset/rule_set.h"
#include "sim/diagnostics/frame_error.h"
#include "sim/entity_store/entity_store.h"
#include "sim/game_entity/game_entity.h"
#include "sim/game_entity/motion/navcom.h"
#include "sim/mission/authority.h"
#include "sim/mission/type_of.h"
#include "sim/movement/track_path.h"
#include "sim/world/frame_inputs.h"
#include "sim/world/simulation.h"
#include "sim/world_movers/infantry_destination.h"
#include "sim/world_movers/movement_wiring.h"
#include "sim/world_movers/unit_destination.h"
#include "util/log.h"

namespace sim::mission::world_missions {
namespace {

using components::NavTargetRef;
using effects::RepresentedConcreteMissionEffects;
using game_entity::GameEntity;
using map::entities::EntityCategory;

// A refusal by the authority is not an error for the void methods below: it leaves a debug line
// and the turn goes on.
void log_refusal(std::string_view what, const authority::MissionAuthorityError& error) {
  util::log::debug("tilmark_core::sim::mission::authority", "{}: {}", what, error.message());
}

}  // namespace

// The rules, the neighbours and the inputs are borrowed, so they must outlive this object. Null
// inputs are allowed and make inputs() supply a set of its own.
WorldDestinationSetters::WorldDestinationSetters(const rules::ruleset::RuleSet& rules,
                                                 world::movement_wiring::MovementNeighbours& neighbours,
                                                 world::frame_inputs::FrameInputs* inputs)
    : rules_(rules), neighbours_(neighbours), inputs_(inputs) {}

// Defined here because the header only forward-declares the types held by the unique_ptr members,
// and destroying those needs the complete types.
WorldDestinationSetters::~WorldDestinationSetters() = default;

// The caller's inputs win. Otherwise a set with no content beyond the rules is made on first use
// and kept, so later setters of this object share it and the returned reference stays valid as
// long as the object lives.
world::frame_inputs::FrameInputs& WorldDestinationSetters::inputs() {
  if (inputs_ != nullptr) return *inputs_;
  if (!own_inputs_) {
    own_inputs_ =
        std::make_unique<world::frame_inputs::FrameInputs>(world::frame_inputs::FrameInputs{rules_, {}, 0, {}});
  }
  return *own_inputs_;
}

void WorldDestinationSetters::assign_null_destination(world::Simulation& world, std::uint64_t id) {
  world::movement_wiring::WorldMovement movement(world, inputs(), neighbours_);
  world::unit_destination::assign_null_destination(world, id, rules_, movement.services);
}

void WorldDestinationSetters::set_unit_destination(world::Simulation& world, std::uint64_t id,
                                                   const NavTargetRef& destination, bool reset_queue) {
  // The movement wiring is built anew for each setter call and ends with it; only unit_taken_ and
  // failure_ carry anything over.
  world::movement_wiring::WorldMovement movement(world, inputs(), neighbours_);
  auto taken =
      world::unit_destination::set_unit_destination(world, id, destination, inputs(), reset_queue, movement.services);
  // Overwritten by each call, and a failure counts as not taken.
  unit_taken_ = taken.value_or(false);
  // The first failure is the one kept: while failure_ is filled, later errors are dropped, until
  // take_failure empties it.
  if (!taken && !failure_) failure_ = std::make_unique<world::frame_error::FrameAdvanceError>(std::move(taken.error()));
}

// The infantry walk: the foot destination setter over the world's movement.
// A destination the walk does not take (an off-map cell, a locomotor that
// refuses it) leaves the infantryman as it was; a failure of the world is
// kept for the caller.
bool WorldDestinationSetters::assign_infantry_destination(world::Simulation& world, std::uint64_t id,
                                                          const NavTargetRef& destination) {
  world::movement_wiring::WorldMovement movement(world, inputs(), neighbours_);
  world::movement_wiring::WorldWalkServices walk(movement.services, neighbours_);
  auto taken = world::infantry_destination::assign_infantry_destination(world, inputs(), id, destination, walk);
  // The walk's error gives its message, and the tick, the object and the binary frame are added
  // here so that the caller gets the same error type as from the unit setter.
  if (!taken && !failure_) {
    failure_ = std::make_unique<world::frame_error::FrameAdvanceError>(world::frame_error::FrameAdvanceError{
        taken.error().message(), world.session.tick, id, world.session.binary_frame});
  }
  // True after a failure too, so the return value does not tell the two apart; take_failure does.
  return true;
}

void WorldDestinationSetters::assign_aircraft_destination(world::Simulation& world, std::uint64_t id,
                                                          const NavTargetRef& destination) {
  // Aircraft need no movement wiring here: the destination is only published on the entity, which
  // cannot fail, and an id missing from the store is passed over.
  if (GameEntity* e = world.substrate.store.get_mut(id)) movement::navcom::publish_nav_com(*e, destination);
}

bool WorldDestinationSetters::unit_setter_receiver(const world::Simulation& world, std::uint64_t id) const {
  const GameEntity* e = world.substrate.store.get(id);
  // type_of may give null for a type name the rules do not know, and that null is passed on to the
  // test.
  return e != nullptr && movement::track_path::unit_setter_receiver(*e, mission::type_of(world, rules_, *e));
}

bool WorldDestinationSetters::infantry_setter_receiver(const world::Simulation& world, std::uint64_t id) const {
  const GameEntity* e = world.substrate.store.get(id);
  return e != nullptr && e->category == EntityCategory::Infantry;
}

bool WorldDestinationSetters::infantry_destination_inputs_available(const world::Simulation&, std::uint64_t,
                                                                    const NavTargetRef&) const {
  // Nothing is checked ahead: the walk itself decides about the destination when
  // assign_infantry_destination runs.
  return true;
}

// A stored object has a coordinate: its position, or for a building the one
// its docks give, which the setters would otherwise fail to find.
bool WorldDestinationSetters::object_coordinate_available(const world::Simulation& world, std::uint64_t object) const {
  const GameEntity* e = world.substrate.store.get(object);
  if (e == nullptr) return false;
  // The building is asked without a requester, so one that can only answer for a particular
  // requester counts as having no coordinate.
  return e->category != EntityCategory::Structure ||
         neighbours_.structure_navigation_coordinate(*e, std::nullopt).has_value();
}

// Moves the error out and empties the slot, so a second call gives none and the next failure can
// be recorded.
std::optional<world::frame_error::FrameAdvanceError> WorldDestinationSetters::take_failure() {
  if (!failure_) return std::nullopt;
  auto taken = std::move(*failure_);
  failure_.reset();
  return taken;
}

// Clears the target at once, unlike clear_target_represented, which leaves a follow-up. Without
// movement wiring the target stays as it is.
void MissionAuthorityAnswers::clear_target_through_authority(world::Simulation& world, std::uint64_t id) {
  if (neighbours_ == nullptr) return;
  WorldDestinationSetters setters(rules_, *neighbours_, nullptr);
  const RepresentedConcreteMissionEffects effects{rules_, setters};
  if (auto cleared = effects::assign_target_represented(world, effects, id, std::nullopt); !cleared) {
    log_refusal("the target stays", cleared.error());
  }
}

// The store is asked first, so an id that is gone never reaches the movement wiring.
void MissionAuthorityAnswers::assign_null_destination(world::Simulation& world, std::uint64_t id) {
  if (neighbours_ == nullptr || !world.substrate.store.contains(id)) return;
  WorldDestinationSetters(rules_, *neighbours_, nullptr).assign_null_destination(world, id);
}

// Leaves the target itself alone: it raises names_unread and drops the archive target, and
// changing the target remains with the caller.
void MissionAuthorityAnswers::mark_target_changed(world::Simulation& world, std::uint64_t id) {
  GameEntity* e = world.substrate.store.get_mut(id);
  if (e == nullptr) return;
  e->names_unread = true;
  e->seldom->base_defense_response.archive_target.reset();
}

void MissionAuthorityAnswers::mission_queue_exact(world::Simulation& world, std::uint64_t id, std::int32_t mission,
                                                  std::uint32_t frame) {
  if (auto queued = authority::mission_queue_exact(world, rules_, id, mission, true, frame); !queued) {
    log_refusal("mission not queued", queued.error());
  }
}

void MissionAuthorityAnswers::mission_assign_exact(world::Simulation& world, std::uint64_t id, std::int32_t mission,
                                                   std::uint32_t frame) {
  if (auto assigned = authority::mission_assign_exact(world, id, mission, frame); !assigned) {
    log_refusal("mission not assigned", assigned.error());
  }
}

void MissionAuthorityAnswers::mission_host_promote(world::Simulation& world, std::uint64_t id, std::uint32_t frame) {
  authority::mission_host_promote(world, rules_, id, frame);
}

bool MissionAuthorityAnswers::mission_ready_to_commence(const world::Simulation& world, std::uint64_t id) const {
  return authority::mission_ready_to_commence(world, rules_, id);
}

// The result is discarded without a log line, unlike the queue and assign steps above.
void MissionAuthorityAnswers::mission_commence_exact(world::Simulation& world, std::uint64_t id, std::uint32_t frame) {
  (void)authority::mission_commence_exact(world, id, frame);
}

// Works on the stored entity directly, with no rules and no frame number. The missing receiver is
// returned instead of logged, so the caller has to handle it.
std::expected<void, authority::MissionAuthorityError> MissionAuthorityAnswers::queue_mission_deferred(
    world::Simulation& world, std::uint64_t id, std::int32_t mission) {
  GameEntity* e = world.substrate.store.get_mut(id);
  if (e == nullptr) return std::unexpected(authority::MissionAuthorityError::missing_receiver(id));
  authority::queue_entity_mission_deferred(*e, mission);
  return {};
}

void MissionAuthorityAnswers::complete_unload_by_jumpjet_move(world::Simulation& world, std::uint64_t id) {
  // The frame comes from the session here, where the queue, assign, promote and commence steps
  // take it from their caller.
  if (auto done = authority::mission_jumpjet_move_to_completion_exact(world, rules_, id, world.session.binary_frame);
      !done) {
    log_refusal("the jumpjet keeps its mission", done.error());
  }
}

void MissionAuthorityAnswers::mission_override_movement_blocker(world::Simulation& world, std::uint64_t id,
                                                                const effects::Target& target) {
  if (neighbours_ == nullptr) return;
  WorldDestinationSetters setters(rules_, *neighbours_, nullptr);
  const RepresentedConcreteMissionEffects effects{rules_, setters};
  // pending_ is handed over as the list for the override's setters, so they wait there for
  // apply_follow_ups together with the entries of the other methods.
  override_restore::mission_override_movement_blocker(world, effects, pending_, id, target);
}

bool MissionAuthorityAnswers::queued_mission_commences(const world::Simulation& world, std::uint64_t id) const {
  return authority::queued_mission_commences(world, rules_, id);
}

void MissionAuthorityAnswers::assign_target(world::Simulation& world, std::uint64_t id, const effects::Target& target) {
  if (neighbours_ == nullptr) return;
  WorldDestinationSetters setters(rules_, *neighbours_, nullptr);
  const RepresentedConcreteMissionEffects effects{rules_, setters};
  if (auto assigned = effects::assign_target_represented(world, effects, id, target); !assigned) {
    log_refusal("the target stays", assigned.error());
  }
}

// The target does not change in this call. An admitted request becomes an entry in pending_, and a
// refused preflight leaves neither an entry nor a log line.
void MissionAuthorityAnswers::clear_target_represented(world::Simulation& world, std::uint64_t id) {
  if (preflight_clear_target(world, id)) clear_target_follow_up(world, id);
}

// Same two steps as clear_target_represented: the preflight decides whether an entry is made, and
// the destination itself is set later by apply_follow_ups.
void MissionAuthorityAnswers::assign_destination(world::Simulation& world, std::uint64_t id,
                                                 const NavTargetRef& destination) {
  if (preflight_move(world, id, destination)) deferred_destination_follow_up(world, destination, id);
}

bool MissionAuthorityAnswers::class_setter_represents(const world::Simulation& world, std::uint64_t id) const {
  if (neighbours_ == nullptr) return false;
  WorldDestinationSetters setters(rules_, *neighbours_, nullptr);
  return effects::class_setter_represents(rules_, setters, world, id);
}

bool MissionAuthorityAnswers::destination_available(const world::Simulation& world, std::uint64_t id,
                                                    const NavTargetRef& target) const {
  // No wiring or no such object answers false before any setter is built.
  if (neighbours_ == nullptr || !world.substrate.store.contains(id)) return false;
  WorldDestinationSetters setters(rules_, *neighbours_, nullptr);
  return effects::destination_available(rules_, setters, world, id, target);
}

bool MissionAuthorityAnswers::preflight_move(const world::Simulation& world, std::uint64_t id,
                                             const NavTargetRef& target) const {
  if (neighbours_ == nullptr) return false;
  WorldDestinationSetters setters(rules_, *neighbours_, nullptr);
  const RepresentedConcreteMissionEffects effects{rules_, setters};
  // Only whether the preflight succeeds matters; its value and its error are both dropped. Being
  // const, this cannot touch pending_, so asking repeatedly leaves no follow-ups behind.
  return override_restore::preflight_destination(world, effects, id, target).has_value();
}

bool MissionAuthorityAnswers::preflight_clear_target(const world::Simulation& world, std::uint64_t id) const {
  if (neighbours_ == nullptr) return false;
  WorldDestinationSetters setters(rules_, *neighbours_, nullptr);
  const RepresentedConcreteMissionEffects effects{rules_, setters};
  return override_restore::preflight_represented(world, effects, id, effects::TargetOnly{}).has_value();
}

// Appends without any check, so a caller runs preflight_move first, as assign_destination does.
// Entries are not merged: two requests for one object leave two entries, in the order they were
// made.
void MissionAuthorityAnswers::deferred_destination_follow_up(const world::Simulation&, const NavTargetRef& target,
                                                             std::uint64_t id) {
  pending_.push_back({override_restore::SetterFollowUp::Kind::Destination, id, std::nullopt, target, false});
}

// The empty target in the entry is what asks for the clearing. As with destinations, the preflight
// is up to the caller.
void MissionAuthorityAnswers::clear_target_follow_up(const world::Simulation&, std::uint64_t id) {
  pending_.push_back({override_restore::SetterFollowUp::Kind::Target, id, std::nullopt, std::nullopt, false});
}

// Drains the list once. Unlike the other methods it passes the frame's own inputs to the setters,
// so what they write there is kept.
std::expected<void, world::frame_error::FrameAdvanceError> MissionAuthorityAnswers::apply_follow_ups(
    world::Simulation& world, world::frame_inputs::FrameInputs& inputs) {
  // With no wiring no setter could run, so the waiting entries are discarded and the call counts
  // as a success; they do not come back when wiring appears later.
  if (neighbours_ == nullptr) {
    pending_.clear();
    return {};
  }
  WorldDestinationSetters setters(rules_, *neighbours_, &inputs);
  const RepresentedConcreteMissionEffects effects{rules_, setters};
  // Setters may leave more follow-ups; they join the list behind the others.
  override_restore::SetterFollowUps taken;
  // The swap empties pending_ before the first setter runs, so no entry is applied twice. With
  // three entries waiting, taken holds the three, and an entry pushed to pending_ from now on
  // waits for the next call.
  taken.swap(pending_);
  override_restore::apply_setter_follow_ups(world, effects, taken);
  // Asked after the list has been worked on. The entries are not put back, so a failure does not
  // make the next call repeat them.
  if (auto failure = setters.take_failure()) return std::unexpected(std::move(*failure));
  return {};
}

}  // namespace sim::mission::world_missions
