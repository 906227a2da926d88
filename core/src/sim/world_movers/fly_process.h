#pragma once

// One frame of an object flying with the Fly locomotor: the spin of a
// powered-off flyer, the motion step along the body facing (playfield
// bounds, height, speed target, pitch, arrival), the steering toward the
// destination (heading, secondary facing, target height, approach speed,
// landing start), the guard-to-move nudge, the landing drift and the
// playfield latch. The entity store, the terrain grid, the occupancy and
// the air tracking are the world's own; the subsystems the world does not
// hold yet are reached through FlyProcessServices. Every operation looks
// its object up again after a call that may change the world.
//
// The object turn's Fly branch maps onto this module so:
//   ActiveLocomotorHost::fly_flight_step     -> fly_flight_step
//   ActiveLocomotorHost::fly_horizontal_step -> fly_horizontal_step_turn
//   ActiveLocomotorHost::fly_phase_step      -> fly_phase_step
// fly_flight_step_tail serves the deferred flight-step tail follow-up.

#include <cstdint>
#include <optional>

#include "sim/components/components.h"
#include "sim/movement/foot_mark.h"
#include "sim/world/frame_hosts.h"
#include "sim/world/frame_inputs.h"

namespace rules::ruleset {
class RuleSet;
}

namespace sim::world {
class Simulation;
}
namespace sim::world::substrate {
struct ObjectSubstrate;
}

namespace sim::world::fly_process {

using components::DriveCoord;
using frame_hosts::StepResult;
using frame_inputs::FrameInputs;

inline constexpr std::int32_t kMissionMove = 2;
inline constexpr std::int32_t kMissionRetreat = 4;
inline constexpr std::int32_t kMissionGuard = 5;
inline constexpr std::int32_t kMissionEnter = 7;
// The reason of the teardown follow-up of an aircraft that left the map.
inline constexpr std::int32_t kOffMapTeardownReason = 10;

// The playfield bounds' pull-back of a stepped point outside the map, and
// the scatter tried after it.
inline constexpr std::int32_t kBoundsShift = 128;
inline constexpr std::int32_t kBoundsScatter = 64;
// Leptons the landing drift moves toward the destination cell's centre.
inline constexpr std::int32_t kLandingDrift = 5;
// Distances of the steering.
inline constexpr std::int32_t kStrafeTurnDistance = 768;
inline constexpr std::int32_t kStrafeTurnArc = 8193;
inline constexpr std::int32_t kFaceTargetDistance = 256;
inline constexpr std::int32_t kCruiseHeightDistance = 767;
inline constexpr std::int32_t kLandingDistance = 127;

// The hunter-seeker's height answer of the steering.
struct HunterSeekerHeight {
  // The seeker detonates now; the steering applies its facings and stops.
  bool detonate = false;
  // The height to hold instead of the type's flight level.
  std::optional<std::int32_t> height;
  friend bool operator==(const HunterSeekerHeight&, const HunterSeekerHeight&) = default;
};

// What the fly process reaches outside the world record. Calls run on the
// simulation thread with exclusive access to the world and name an object
// the caller has just found stored; each may change the world before the
// caller reads it again. Errors come back as the neighbour's own text and
// travel up unchanged.
class FlyProcessServices {
 public:
  virtual ~FlyProcessServices() = default;

  // The neighbours of marking (display layer, discovery, raw bits).
  virtual movement::foot_mark::FootMarkHost& foot_mark_host() = 0;
  // ground_pose::foot_set_location: moves the object to the point.
  virtual void foot_set_location(Simulation& world, std::uint64_t id, const DriveCoord& at) = 0;

  // crash::fly_crash_fall: true when the object crashed or fell this frame
  // (its turn ends). Queues follow-ups.
  virtual StepResult<bool> fly_crash_fall(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;
  // hunter_seeker::onyx_hunter_seeker_process: whether it acted. Queues
  // follow-ups.
  virtual bool hunter_seeker_process(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;
  // authority::mission_ready_to_commence, then, when ready,
  // ObjectSubstrate::mission_commence_exact at the current frame.
  virtual void commence_mission_if_ready(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;
  // hunter_seeker::onyx_hunter_seeker_update_target. Queues follow-ups.
  virtual void hunter_seeker_update_target(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;
  // hunter_seeker::onyx_hunter_seeker_height: detonate, a height to hold,
  // or nothing.
  virtual HunterSeekerHeight hunter_seeker_height(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;
  // hunter_seeker::onyx_hunter_seeker_detonate. Queues follow-ups.
  virtual void hunter_seeker_detonate(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;

  // GameEntity::module_scaled_speed: the speed scaled by the extension
  // modules' speed modifiers of the object.
  virtual std::int32_t module_scaled_speed(const Simulation& world, std::uint64_t id, std::int32_t speed) const = 0;
  // combat_weapon::aircraft_strafes: whether the type's primary weapon at
  // the rank value (0, 100 or 200) strafes.
  virtual bool aircraft_strafes(const Simulation& world, const rules::ruleset::RuleSet& rules, std::uint64_t id,
                                std::int32_t rank) const = 0;
  // attack_target::resolve_target_coords of the object's attack target;
  // none when the target has no coordinate.
  virtual std::optional<DriveCoord> attack_target_coordinate(const Simulation& world, std::uint64_t id) const = 0;

  // leave_map::aircraft_may_leave_map.
  virtual bool aircraft_may_leave_map(const Simulation& world, std::uint64_t id) const = 0;
  // inviso_scatter::random_direction_coord on the map's cell grid: the
  // point moved `distance` leptons in a direction drawn from the world's
  // scenario generator.
  virtual DriveCoord random_direction_coord(Simulation& world, std::int32_t x, std::int32_t y,
                                            std::int32_t distance) = 0;

  // navcom::building_dock_coordinate with dock index 1 for the object.
  virtual std::optional<DriveCoord> building_dock_coordinate(const Simulation& world, std::uint64_t building,
                                                             std::uint64_t id) const = 0;
  // aircraft_find_attack_cell for the building: the coordinate of the
  // navigation target it returns (a free cell near it, or the building).
  virtual std::optional<DriveCoord> attack_cell_coordinate(Simulation& world, FrameInputs& inputs, std::uint64_t id,
                                                           std::uint64_t building) = 0;
  // landing_base::landing_direction with the general PoseDir: 0 to 7.
  virtual std::uint8_t landing_direction(const Simulation& world, const rules::ruleset::RuleSet& rules,
                                         std::uint64_t id) const = 0;

  // fly_orders::begin_fly_landing: true when the object was sent to idle.
  // Queues follow-ups.
  virtual StepResult<bool> begin_fly_landing(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;
  // Simulation::complete_fly_phase (the landing checks). Queues follow-ups.
  virtual StepResult<> complete_fly_phase(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;
  // shroud_refresh::deselect_over_player_shroud.
  virtual void deselect_over_player_shroud(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;

  // The follow-ups this module queues: the deferred flight-step tail
  // (which runs fly_flight_step_tail for the object) and the teardown
  // that removes the object from the match with the reason.
  virtual void queue_flight_step_tail(Simulation& world, std::uint64_t id) = 0;
  virtual void queue_teardown(Simulation& world, std::uint64_t id, std::int32_t reason) = 0;
};

// Whether the object is Fly: its locomotor kind and runtime both say so.
bool is_fly(const Simulation& world, std::uint64_t id);

// The type's FlightLevel, the general one when the type has none or is not
// found. A missing object stops the program.
std::int32_t fly_type_flight_level(const Simulation& world, const rules::ruleset::RuleSet& rules, std::uint64_t id);

// The spin of an alive Fly object whose spin is set: a powered one stops
// spinning; otherwise the body facing turns by the spin rate x 256 while
// the rate steps toward 0.
void fly_spin_step(Simulation& world, std::uint64_t id);

// The motion step; true ends the object's turn (it crashed or fell). An
// absent or non-Fly object is left alone.
StepResult<bool> fly_update_flight_motion(Simulation& world, FrameInputs& inputs, std::uint64_t id,
                                          FlyProcessServices& services);

// The flight-step tail: the current speed ramps toward the target, then an
// alive object out of limbo that is not marked is marked and put down.
void fly_flight_step_tail(Simulation& world, std::uint64_t id, FlyProcessServices& services);

// The guard-to-move nudge: an alive object with a NavCom guarding with
// nothing queued (a Fly object only when not airport-bound; other kinds
// are skipped) queues Move and clears the bypass latch.
void fly_guard_to_move(substrate::ObjectSubstrate& substrate, std::uint64_t id);

// Moves an alive Fly object with a destination 5 leptons toward its
// destination cell's centre, keeping its height; not while it enters a
// helipad its NavCom names.
void fly_landing_drift(Simulation& world, const rules::ruleset::RuleSet& rules, std::uint64_t id);

// The steering toward the point (x, y of the Fly destination); answers the
// distance to the target point, 0 for an absent or non-Fly object or a
// detonated hunter-seeker. A locomotor that stops being Fly on the way
// stops the program.
StepResult<std::int32_t> fly_horizontal_step(Simulation& world, FrameInputs& inputs, std::uint64_t id, std::int32_t x,
                                             std::int32_t y, FlyProcessServices& services);

// With playfield bounds: inside them the object latches in_playfield;
// outside, a retreating object is queued for the off-map teardown.
void fly_playfield_latch(Simulation& world, std::uint64_t id, FlyProcessServices& services);

// The object turn's steps for a live Fly object.
//
// The flight step: the type's flight level restored (a missing secondary
// facing is made from the body facing first), the hunter-seeker's process
// when the extension plays, the mission commenced when the object has
// health and neither phase is running, then the spin and the motion step;
// true when the object crashed or fell.
StepResult<bool> fly_flight_step(Simulation& world, FrameInputs& inputs, std::uint64_t id,
                                 FlyProcessServices& services);
// Whether the steering is due: a powered, alive Fly object with health, a
// destination, neither taking off nor landing, at least 1 lepton up.
bool fly_horizontal_step_due(const Simulation& world, std::uint64_t id);
// The steering toward the Fly destination when it is due; answers whether
// it ran.
StepResult<bool> fly_horizontal_step_turn(Simulation& world, FrameInputs& inputs, std::uint64_t id,
                                          FlyProcessServices& services);
// For a powered, alive Fly object: the landing phase's completion (with
// health above 0), then the playfield latch.
StepResult<> fly_phase_step(Simulation& world, FrameInputs& inputs, std::uint64_t id, FlyProcessServices& services);

}  // namespace sim::world::fly_process
