#pragma once

// Aircraft destinations: the one operation that gives an aircraft a new
// NavCom (with the docking exchanges a building target implies), the world's
// entry points of the aircraft missions, and the per-turn clean-up of
// targets on cells outside the map. The world's stores are read and written
// directly; radio, airfields, missions, the mission visits and their hosts,
// houses, teams and the follow-up queues are reached through
// AircraftDestinationServices.

#include <cstdint>
#include <optional>

#include "rules/mission_data.h"
#include "sim/components/components.h"
#include "sim/movement/foot_coordinate.h"
#include "sim/world/frame_hosts.h"
#include "sim/world/frame_inputs.h"
#include "sim/world_movers/fly_orders.h"
#include "util/error.h"

namespace sim::world {
class Simulation;
}

namespace sim::world::aircraft_destination {

using components::NavTargetRef;
using frame_hosts::StepResult;
using frame_inputs::FrameInputs;
using rules::mission_data::MissionType;

inline constexpr std::uint8_t kRadioHello = 2;
inline constexpr std::uint8_t kRadioOverAndOut = 3;
inline constexpr std::uint8_t kRadioDockingRequest = 14;
inline constexpr std::uint8_t kRadioBayAvailable = 15;
inline constexpr std::uint8_t kRadioYes = 1;

// What the exit visit is given.
struct ExitInputs {
  // -1 without an ammunition record.
  std::int32_t ammo = -1;
  bool target_present = false;
  bool mission_only = false;
  bool owner_human = false;
  std::uint32_t airstrike_word = 0;
  friend bool operator==(const ExitInputs&, const ExitInputs&) = default;
};

// What the exit visit answers: its result and, when set, the value the
// aircraft leaf's action latch takes.
struct ExitAnswer {
  std::int32_t result = 0;
  std::optional<std::uint8_t> latch;
};

// What the hunt visit is given.
struct HuntInputs {
  std::int32_t ammo = -1;
  bool in_team = false;
  bool not_campaign = false;
  friend bool operator==(const HuntInputs&, const HuntInputs&) = default;
};

// What the patrol visit answers: its result and, when set, the new patrol
// step for the mission's handler state.
struct PatrolAnswer {
  std::int32_t result = 0;
  std::optional<std::uint32_t> step;
};

// What aircraft destinations reach outside the world's stores, besides the
// fly orders and the coordinates of targets the store does not hold. Calls
// run on the simulation thread with exclusive access to the world and may
// change it (radio replies in particular) before the caller reads it again;
// calls that may queue follow-ups leave them queued for the caller.
class AircraftDestinationServices : public virtual fly_orders::FlyOrderServices,
                                    public movement::foot_coordinate::NavCoordinateHost {
 public:
  // Radio: a numbered message from one object to another, or to the
  // sender's first contact (0 when it has none); the reply (1 yes, 10 no).
  virtual std::uint8_t transmit(Simulation& world, FrameInputs& inputs, std::uint64_t from, std::uint64_t to,
                                std::uint8_t message) = 0;
  virtual std::uint8_t transmit_to_contact(Simulation& world, FrameInputs& inputs, std::uint64_t from,
                                           std::uint8_t message) = 0;

  // Airfields: a free docking bay for the aircraft, none when there is none.
  virtual std::optional<std::uint64_t> find_docking_bay(Simulation& world, FrameInputs& inputs,
                                                        std::uint64_t aircraft) = 0;

  // Missions: queues the mission for the object, applied when the mission
  // layer next runs; whether a queued mission may commence now, and its
  // commencement as queued.
  virtual void queue_mission_deferred(Simulation& world, std::uint64_t id, MissionType mission) = 0;
  virtual bool mission_ready_to_commence(const Simulation& world, std::uint64_t id) const = 0;
  virtual void mission_commence_exact(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;
  // Missions: clears the attack target through the mission authority with
  // its side effects; false when the authority's preflight refuses it.
  virtual bool clear_attack_target(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;
  // Aircraft: puts the aircraft into its idle mode with the flag; may queue
  // follow-ups.
  virtual void enter_idle_mode(Simulation& world, FrameInputs& inputs, std::uint64_t id, bool flag) = 0;

  // The null destination: the substrate's note that the object's
  // destination was nulled, and the follow-up (kind 5) that finishes a null
  // destination after the locomotor's own follow-ups.
  virtual void lifted_null_destination(Simulation& world, std::uint64_t id) = 0;
  virtual void queue_null_destination_finish(Simulation& world, std::uint64_t id) = 0;
  // The stops of the locomotor processes the world does not hold: the walk
  // path's stop (its error text), the jumpjet's (false when it lacks its map
  // or rules) and the tunnel's.
  virtual util::Result<void> walk_stop(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;
  virtual bool jumpjet_stop(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;
  virtual void tunnel_stop(Simulation& world, std::uint64_t id) = 0;

  // A foot destination's start: whether the object sits in a bunker (its
  // bunker links are not empty), and the follow-up (kind 63) that releases
  // the locomotor of the object a holder holds.
  virtual bool in_bunker(const Simulation& world, std::uint64_t id) const = 0;
  virtual void queue_lift_release(Simulation& world, std::uint64_t id) = 0;

  // The aircraft mission visits with their world hosts: Move, the carryall
  // Move, Enter, the attack exit, Hunt and Patrol; each answers the visit's
  // result, a frame error travelling up.
  virtual StepResult<std::int32_t> move_visit(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;
  virtual StepResult<std::int32_t> carryall_move_visit(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;
  virtual StepResult<std::int32_t> enter_visit(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;
  virtual StepResult<ExitAnswer> exit_visit(Simulation& world, FrameInputs& inputs, std::uint64_t id,
                                            const ExitInputs& exit) = 0;
  virtual StepResult<std::int32_t> hunt_visit(Simulation& world, FrameInputs& inputs, std::uint64_t id,
                                              const HuntInputs& hunt) = 0;
  virtual StepResult<PatrolAnswer> patrol_visit(Simulation& world, FrameInputs& inputs, std::uint64_t id,
                                                std::uint32_t step) = 0;

  // Houses: whether the owner counts as human (its human flag, or its
  // player-control flag when the rule policy counts that as human).
  virtual bool owner_is_human(const Simulation& world, const FrameInputs& inputs, std::uint64_t id) const = 0;
  // Teams: whether the object belongs to a team.
  virtual bool in_team(const Simulation& world, std::uint64_t id) const = 0;
  // Airstrikes: the aircraft's airstrike record word.
  virtual std::uint32_t airstrike_word(const Simulation& world, std::uint64_t id) const = 0;
};

// Gives the aircraft the target as its destination; none, a high-flying
// object, a refused docking exchange or a refused start leave it without
// one, and an aircraft not in the store is left alone, as is one given an
// off-map cell. An error of the
// world's follow-ups travels up unchanged.
StepResult<> assign_aircraft_destination(Simulation& world, std::uint64_t id, const std::optional<NavTargetRef>& target,
                                         FrameInputs& inputs, AircraftDestinationServices& services);

// The aircraft mission entry points: each runs its visit with the world's
// inputs and answers the visit's result.
StepResult<std::int32_t> aircraft_move(Simulation& world, std::uint64_t id, FrameInputs& inputs,
                                       AircraftDestinationServices& services);
StepResult<std::int32_t> aircraft_move_carryall(Simulation& world, std::uint64_t id, FrameInputs& inputs,
                                                AircraftDestinationServices& services);
StepResult<std::int32_t> aircraft_mission_enter(Simulation& world, std::uint64_t id, FrameInputs& inputs,
                                                AircraftDestinationServices& services);
// The exit's answer latch goes to the aircraft leaf's action_latch.
StepResult<std::int32_t> aircraft_exit(Simulation& world, std::uint64_t id, FrameInputs& inputs,
                                       AircraftDestinationServices& services);
StepResult<std::int32_t> aircraft_mission_hunt(Simulation& world, std::uint64_t id, FrameInputs& inputs,
                                               AircraftDestinationServices& services);
// The answered patrol step becomes the mission's handler state.
StepResult<std::int32_t> aircraft_mission_patrol(Simulation& world, std::uint64_t id, FrameInputs& inputs,
                                                 AircraftDestinationServices& services);

// Sends an aircraft whose NavCom or attack target is a cell outside the map
// to idle without destination and target; nothing without a terrain grid.
StepResult<> cleanup_aircraft_dummy_cells(Simulation& world, std::uint64_t id, FrameInputs& inputs,
                                          AircraftDestinationServices& services);

}  // namespace sim::world::aircraft_destination
