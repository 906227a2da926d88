#pragma once

// The locomotor lift on the world: a hit by a warhead that carries a
// locomotor makes its victim move with that locomotor, held by the firer;
// the hold's end drops the victim, stunned and credited to the holder when
// it is in the air; a later death of the dropped object is credited through
// its drop credit.
//
// The entity store, the lift and drop-credit records, the objects' types,
// locomotor states, radio contacts and fly heights are the world's own; the
// subsystems the world does not hold yet are reached through
// LocomotorLiftServices. After every call that may queue follow-ups the
// world's pending follow-ups are applied. Absent objects end each operation
// quietly.

#include <cstdint>
#include <optional>
#include <variant>

#include "rules/jumpjet_params.h"
#include "rules/locomotor_type.h"
#include "sim/intern/intern.h"
#include "sim/movement/locomotor_owner.h"
#include "sim/world/frame_hosts.h"
#include "sim/world/frame_inputs.h"
#include "sim/world_movers/track_marks.h"
#include "util/error.h"

namespace sim::pathfinding::core {
class PathGrid;
}
namespace sim::world::substrate {
struct ObjectSubstrate;
}

namespace sim::world::locomotor_lift_world {

using frame_hosts::StepResult;
using frame_inputs::FrameInputs;
using rules::locomotor_type::LocomotorKind;

inline constexpr std::int32_t kMissionNone = -1;
inline constexpr std::int32_t kMissionGuard = 5;
inline constexpr std::int32_t kMissionStop = 13;
inline constexpr std::int32_t kMissionHunt = 15;
// The display layer of objects on the ground.
inline constexpr std::uint8_t kGroundLayer = 2;
// The radio message a lifted object sends to a structure it was in contact
// with.
inline constexpr std::int32_t kRadioOverAndOut = 3;

// Who a kill is credited to: an object or a house.
struct EntityKiller {
  std::uint64_t id = 0;
  friend bool operator==(const EntityKiller&, const EntityKiller&) = default;
};
struct HouseKiller {
  intern::InternedId house;
  friend bool operator==(const HouseKiller&, const HouseKiller&) = default;
};
using Killer = std::variant<EntityKiller, HouseKiller>;

// The subsystems the lift reaches beyond the world's own stores. Calls run
// on the simulation thread; each takes an object id the caller has just
// found stored. Calls marked "queues follow-ups" may leave call follow-ups,
// which the caller applies next.
class LocomotorLiftServices {
 public:
  virtual ~LocomotorLiftServices() = default;

  // The neighbours of the locomotor-owner operations (occupation bits,
  // piggyback end), of the raw marks, and the bridge grid of the marks.
  virtual movement::locomotor_owner::LocomotorOwnerHost& owner_host(Simulation& world) = 0;
  virtual track_marks::TrackMarksServices& track_marks(Simulation& world) = 0;
  virtual const pathfinding::core::PathGrid* bridges(const Simulation& world) const = 0;

  // Production: the object touches a unit war factory.
  virtual bool unit_war_factory_contact(const Simulation& world, std::uint64_t id) const = 0;
  // The display registry's layer of the object (2 the ground).
  virtual std::uint8_t entity_layer(const Simulation& world, std::uint64_t id) const = 0;
  // An iron curtain or force shield holds: its remaining time (the duration
  // when the start frame is -1, else the duration less the frames since
  // the start, floored at 0) is above 0.
  virtual bool is_invulnerable(const Simulation& world, std::uint64_t id) const = 0;
  // The owning house exists and is neither human nor multiplay-passive.
  virtual bool owner_is_active_computer(const Simulation& world, std::uint64_t id) const = 0;

  // Kills every spawn of the object's open spawn manager and syncs the
  // cache; the exit of a parasite whose type asks for it. Both queue
  // follow-ups.
  virtual StepResult<> kill_all_spawns(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;
  virtual StepResult<> parasite_exit_if_asked(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;

  // Stops the object's locomotor (navcom::locomotor_stop_moving); the
  // error text of a failed stop.
  virtual util::Result<void> stop_moving(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;
  // Cancels the object's drive track (track_host::force_track with no
  // track); queues follow-ups.
  virtual void cancel_drive_track(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;
  // Missions: setting the current mission (queues follow-ups), queuing one
  // (queues follow-ups), resetting the orders to guard (queues follow-ups).
  virtual void set_mission(Simulation& world, FrameInputs& inputs, std::uint64_t id, std::int32_t mission) = 0;
  virtual void queue_mission(Simulation& world, FrameInputs& inputs, std::uint64_t id, std::int32_t mission) = 0;
  virtual void reset_orders_to_guard(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;
  // The mission authority: the object as the destination (its error on a
  // refusal; queues follow-ups), the null destination (queues follow-ups),
  // the attack target none (its error on a refused preflight; queues
  // follow-ups).
  virtual util::Result<void> assign_object_destination(Simulation& world, FrameInputs& inputs, std::uint64_t id,
                                                       std::uint64_t destination) = 0;
  virtual void assign_null_destination(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;
  virtual util::Result<void> assign_target_none(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;
  // Deselects the object and takes it out of its team; queues follow-ups.
  virtual void deselect_and_leave_team(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;
  // Broadcasts the radio message to the object's contacts; queues
  // follow-ups.
  virtual void broadcast_radio(Simulation& world, FrameInputs& inputs, std::uint64_t id, std::int32_t message) = 0;
  // Stuns a foot object; queues follow-ups.
  virtual void foot_stun(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;

  // The extension modules' fatal-without-damage hook for the victim,
  // raising its module event when it yields one; then the kill recorded
  // against the victim with the killer (none: no killer), no warhead and
  // weapon index -1. Both queue follow-ups.
  virtual StepResult<> module_fatal_without_damage(Simulation& world, FrameInputs& inputs, std::uint64_t victim) = 0;
  virtual StepResult<> record_kill(Simulation& world, FrameInputs& inputs, std::uint64_t victim,
                                   const std::optional<Killer>& killer) = 0;
};

// What the firer's shot at the victim does (mode 0 a hit, 1 and 2 only
// release the firer's hold): releases the firer's hold and imbues the
// victim when it qualifies.
StepResult<> locomotor_detonation(Simulation& world, FrameInputs& inputs, std::uint64_t firer, std::int32_t mode,
                                  std::uint64_t victim, std::int32_t strength, LocomotorKind kind,
                                  const std::optional<rules::jumpjet_params::JumpjetOverride>& jumpjet,
                                  LocomotorLiftServices& services);

// Takes the victim off the map marks and, for kinds other than Hover, Fly
// and Rocket, makes the firer hold it under a linked piggyback of the kind.
StepResult<> imbue_locomotor(Simulation& world, FrameInputs& inputs, std::uint64_t firer, std::uint64_t victim,
                             LocomotorKind kind, const std::optional<rules::jumpjet_params::JumpjetOverride>& jumpjet,
                             LocomotorLiftServices& services);

// Ends the holder's hold: the held object drops (credited, stunned and
// free to end its piggyback when it is in the air) and gets the null
// destination; with `clear_target` the holder's attack target is cleared.
StepResult<> release_locomotor(Simulation& world, FrameInputs& inputs, std::uint64_t holder, bool clear_target,
                               LocomotorLiftServices& services);

// Credits the victim's death through the drop credit of `credit_holder`:
// its manipulator, else its warping house. False when the credit names
// nobody or the holder is absent, and nothing is recorded then.
StepResult<bool> record_manipulated_kill(Simulation& world, FrameInputs& inputs, std::uint64_t victim,
                                         std::uint64_t credit_holder, LocomotorLiftServices& services);

// A held object whose destination is nulled leaves its holder: the
// holder's target and the object's source are cleared, and the hold may
// end.
void lifted_null_destination(substrate::ObjectSubstrate& substrate, std::uint64_t id);

// Before an object leaves the map: a non-structure outside limbo gives up
// its air tracker entry and its air membership.
void release_foot_air_tracker_before_limbo(substrate::ObjectSubstrate& substrate, std::uint64_t id);

}  // namespace sim::world::locomotor_lift_world
