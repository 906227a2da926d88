#pragma once

// Idle mode: what the world does when a moving object runs out of orders.
// The base, shared by vehicles, infantry and aircraft, latches the idle
// state and takes the next queued waypoint; the vehicle's step on top of it
// chooses the mission the unit falls back to.
//
// The entity store, the rules' object types and the unit's navigation and
// mission records and the occupancy grid are the world's own; the
// subsystems not held by the world are reached through IdleModeServices.
// After every call that may queue follow-ups the world's pending follow-ups
// are applied.

#include <cstdint>
#include <optional>

#include "sim/components/components.h"
#include "sim/movement/locomotor_owner.h"
#include "sim/movement/nav_list.h"
#include "sim/movement/track_host.h"
#include "sim/world/frame_hosts.h"
#include "sim/world/frame_inputs.h"
#include "sim/world_movers/infantry_destination.h"
#include "util/error.h"

namespace sim::occupancy {
class OccupancyGrid;
}

namespace sim::world::idle_mode {

using components::NavTargetRef;
using frame_hosts::StepResult;
using frame_inputs::FrameInputs;

inline constexpr std::int32_t kMissionNone = -1;
inline constexpr std::int32_t kMissionMove = 2;
inline constexpr std::int32_t kMissionGuard = 5;
inline constexpr std::int32_t kMissionEnter = 7;
inline constexpr std::int32_t kMissionEaten = 9;
inline constexpr std::int32_t kMissionAreaGuard = 11;
inline constexpr std::int32_t kMissionUnload = 16;
inline constexpr std::int32_t kMissionPatrol = 25;
inline constexpr std::int32_t kMissionDeliberate = 28;
// The selections' value for the mission none.
inline constexpr std::int32_t kSelectedNone = 255;
// The radio message of a unit come to rest at its cell's centre.
inline constexpr std::int32_t kRadioOverAndOut = 3;

// The subsystems idle mode reaches beyond the world's own stores. Calls run
// on the simulation thread; each takes an object id the caller has just
// found stored unless said otherwise. Calls marked "queues follow-ups" may
// leave call follow-ups, which the caller applies next.
class IdleModeServices {
 public:
  virtual ~IdleModeServices() = default;

  // The neighbours of the piggyback end, the navigation list and the
  // infantry destination.
  virtual movement::locomotor_owner::LocomotorOwnerHost& owner_host(Simulation& world) = 0;
  virtual movement::nav_list::NavListHost& nav_list(Simulation& world) = 0;
  virtual infantry_destination::InfantryDestinationServices& infantry_destination(Simulation& world) = 0;

  // Releases a chrono warp in progress, in the Onyx form when asked;
  // queues follow-ups.
  virtual void temporal_release_if_warping(Simulation& world, FrameInputs& inputs, std::uint64_t id, bool onyx) = 0;
  // Refreshes the mega mission; true when it took the object over. Queues
  // follow-ups.
  virtual bool foot_refresh_mega_mission(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;
  // Waypoint planning's idle entry with the planning flag; queues
  // follow-ups.
  virtual void planning_enter_idle(Simulation& world, FrameInputs& inputs, std::uint64_t id, bool planning) = 0;

  // Missions. The mission authority's check of a queued destination (its
  // error on a refusal) and applying it (queues follow-ups); queuing a
  // mission exactly in the mode (queues follow-ups); clearing the target
  // through the mission authority (queues follow-ups).
  virtual util::Result<void> preflight_represented(Simulation& world, FrameInputs& inputs, std::uint64_t id,
                                                   const NavTargetRef& target) = 0;
  virtual StepResult<> apply_destination(Simulation& world, FrameInputs& inputs, std::uint64_t id,
                                         const NavTargetRef& target) = 0;
  virtual void mission_queue_exact(Simulation& world, FrameInputs& inputs, std::uint64_t id, std::int32_t mission,
                                   std::uint8_t mode) = 0;
  virtual StepResult<> assign_target_none(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;
  // The null destination; queues follow-ups.
  virtual void assign_null_destination(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;
  // Sets the record's assigned-navigation flag.
  virtual void set_assigned_navigation(Simulation& world, std::uint64_t id) = 0;

  // Releases the unit's locomotor lift; queues follow-ups.
  virtual StepResult<> release_locomotor(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;
  // Sends the message to the unit's first radio contact; queues follow-ups.
  virtual void transmit_to_contact(Simulation& world, FrameInputs& inputs, std::uint64_t id, std::int32_t message) = 0;

  // The facts of the fallback choice: armed, a transport carrying
  // passengers, a member of a team, the guard pick's and the harvester
  // choice's facts (the latter with the planning flag).
  virtual bool is_armed(const Simulation& world, const FrameInputs& inputs, std::uint64_t id) const = 0;
  virtual bool carries_passengers(const Simulation& world, std::uint64_t id) const = 0;
  virtual bool team_member(const Simulation& world, std::uint64_t id) const = 0;
  virtual movement::track_host::IdleGuardFacts idle_guard_facts(const Simulation& world, const FrameInputs& inputs,
                                                                std::uint64_t id) const = 0;
  virtual movement::track_host::HarvesterIdleFacts harvester_idle_facts(const Simulation& world,
                                                                        const FrameInputs& inputs, std::uint64_t id,
                                                                        bool planning) const = 0;
  // Unit AI's idle selection from the category, the current and effective
  // missions and the guard pick; 256 or more means none.
  virtual std::int32_t idle_mode_selection(const Simulation& world, std::uint64_t id, std::int32_t current,
                                           std::int32_t effective, std::int32_t pick) const = 0;
  // The extension modules' answer to the idle mission question about the
  // choice (255 for none); none when no module answers.
  virtual StepResult<std::optional<std::int32_t>> idle_mission_answer(Simulation& world, FrameInputs& inputs,
                                                                      std::uint64_t id, std::int32_t choice) = 0;
};

// The idle base of a vehicle, infantryman or aircraft: true when it took a
// queued waypoint or left a piggyback; false for an absent object or one
// already idle. A building stops the program.
StepResult<bool> foot_enter_idle_base_with(Simulation& world, FrameInputs& inputs, std::uint64_t id, bool planning,
                                           IdleModeServices& services);

// The base with the planning flag set, then the unit's fallback mission;
// answers the base's flag.
StepResult<bool> unit_enter_idle_mode(Simulation& world, FrameInputs& inputs, std::uint64_t unit, bool planning,
                                      IdleModeServices& services);

}  // namespace sim::world::idle_mode
