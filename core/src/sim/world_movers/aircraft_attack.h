#pragma once

// The world's steps of the aircraft attack mission: starting an attack,
// re-engaging (choosing a fire location), approaching the target, turning
// toward it, and the attack's exit host. Each step answers the mission's
// next state: kStateReengage, kStateApproach, kStateFiringRun or kStateExit.
// The entity store and the world's generator are the world's own; target,
// weapon and fire-location facts, the destination follow-up and the mission
// effects are reached through AircraftAttackServices.

#include <cstdint>
#include <optional>
#include <variant>

#include "sim/components/components.h"
#include "sim/game_entity/combat/attack_target.h"
#include "sim/movement/ready_producer.h"
#include "sim/world/frame_inputs.h"

namespace sim::world {
class Simulation;
}

namespace sim::world::aircraft_attack {

using combat::attack_target::TargetKind;
using components::DriveCoord;
using components::NavTargetRef;
using frame_inputs::FrameInputs;

inline constexpr std::int32_t kStateReengage = 1;
inline constexpr std::int32_t kStateApproach = 3;
inline constexpr std::int32_t kStateFiringRun = 4;
inline constexpr std::int32_t kStateExit = 10;
// From this distance on the aircraft turns toward the NavCom's centre, and
// below it toward the target itself.
inline constexpr std::int32_t kFarTurn = 512;
// At or within this distance of the NavCom the approach ends.
inline constexpr std::int32_t kArrived = 15;
inline constexpr std::int32_t kMissionAttack = 1;
inline constexpr std::int32_t kMissionRetreat = 4;
inline constexpr std::int32_t kMissionSelling = 19;

// A next state with the frames until the mission runs again.
struct AttackStep {
  std::int32_t state = 0;
  std::int32_t delay = 0;
  friend bool operator==(const AttackStep&, const AttackStep&) = default;
};

// The approach goes on toward the attack target.
struct ApproachContinue {
  TargetKind target;
  friend bool operator==(const ApproachContinue&, const ApproachContinue&) = default;
};
// Continue, or the next state.
using ApproachStep = std::variant<ApproachContinue, std::int32_t>;

// What the attack steps reach outside the world record. Calls run on the
// simulation thread with exclusive access to the world; each may change the
// world before the caller reads it again.
class AircraftAttackServices {
 public:
  virtual ~AircraftAttackServices() = default;
  // attack_target::target_present.
  virtual bool target_present(const Simulation& world, const TargetKind& target) = 0;
  // aircraft_fire_location::aircraft_find_fire_location with the weapon
  // rules, the world and its generator: the target itself, a cell, or none.
  virtual std::optional<NavTargetRef> aircraft_find_fire_location(Simulation& world, FrameInputs& inputs,
                                                                  std::uint64_t aircraft,
                                                                  const NavTargetRef& target) = 0;
  // Queues the aircraft-destination follow-up (kind 3): applying it assigns
  // the destination through Simulation::assign_aircraft_destination.
  virtual void queue_aircraft_destination(Simulation& world, std::uint64_t aircraft,
                                          const std::optional<NavTargetRef>& destination) = 0;
  // combat_weapon::aircraft_strafes for the primary weapon at the rank
  // value.
  virtual bool aircraft_strafes(const Simulation& world, const FrameInputs& inputs, std::uint64_t aircraft,
                                std::int32_t rank) = 0;
  // The range of the primary weapon at the rank value; none when the weapon
  // record does not exist.
  virtual std::optional<std::int32_t> primary_weapon_range(const Simulation& world, const FrameInputs& inputs,
                                                           std::uint64_t aircraft, std::int32_t rank) = 0;
  // attack_target::object_distance_to; none when the target has no place.
  virtual std::optional<std::int32_t> object_distance_to(const Simulation& world, std::uint64_t aircraft,
                                                         const TargetKind& target) = 0;
  // attack_target::resolve_target_coords; none when the target has no
  // place.
  virtual std::optional<DriveCoord> resolve_target_coords(const Simulation& world, const TargetKind& target) = 0;
  // fire_coord::fire_coordinate of the primary weapon at the rank value.
  virtual DriveCoord fire_coordinate(const Simulation& world, const FrameInputs& inputs, std::uint64_t aircraft,
                                     std::int32_t rank) = 0;
  // aircraft_fire_location::fire_location_center; none for a missing
  // object.
  virtual std::optional<DriveCoord> fire_location_center(const Simulation& world, const NavTargetRef& target) = 0;
  // The owner's current speed for the readiness of ground locomotors.
  virtual const movement::ready_producer::OwnerSpeedHost& owner_speeds() = 0;
  // authority::preflight_represented for the aircraft: whether the mission
  // effects may be applied.
  virtual bool preflight_represented(Simulation& world, FrameInputs& inputs, std::uint64_t aircraft) = 0;
  // RepresentedConcreteMissionEffects::apply_target with an empty target.
  virtual void apply_empty_target(Simulation& world, FrameInputs& inputs, std::uint64_t aircraft) = 0;
};

// (kStateReengage, 1) when the aircraft's TarCom is present, else
// (kStateExit, 1).
AttackStep aircraft_begin_attack(const Simulation& world, std::uint64_t aircraft, AircraftAttackServices& services);

// Chooses a fire location for the present target and queues it as the
// aircraft's destination; false without a target or with no ammunition
// left.
bool aircraft_reengage(Simulation& world, FrameInputs& inputs, std::uint64_t aircraft,
                       AircraftAttackServices& services);
// kStateApproach when re-engaging succeeded and the aircraft has a NavCom,
// else kStateExit; the delay is the Attack mission's rate plus a draw of 0
// to 2 from the scenario generator.
AttackStep aircraft_reengage_state(Simulation& world, const rules::ruleset::RuleSet& rules, std::uint64_t aircraft,
                                   bool reengaged);

// One step of the approach: continue while a strafing aircraft is at or
// beyond its weapon's range (queueing the target as its destination) or a
// non-fighter is still moving; kStateFiringRun once in range or stopped;
// kStateExit when the target is gone or the ammunition spent.
ApproachStep aircraft_approach(Simulation& world, FrameInputs& inputs, std::uint64_t aircraft,
                               AircraftAttackServices& services);

// After a continue: turns the turret facing toward the NavCom's centre (or
// the target when near) and answers kStateApproach, or kStateFiringRun on
// arrival (queueing no destination); kStateReengage without a NavCom.
std::int32_t aircraft_approach_face(Simulation& world, FrameInputs& inputs, std::uint64_t aircraft,
                                    const TargetKind& target, AircraftAttackServices& services);

// What the attack's exit asks of the world. Calls run on the simulation
// thread inside the mission visit; the aircraft exists for every call.
class ExitHost {
 public:
  virtual ~ExitHost() = default;
  // Clears the attack target through the mission effects.
  virtual void clear_target() = 0;
  // Queues Retreat unless the aircraft is being sold or already retreats
  // with nothing else queued.
  virtual void retreat() = 0;
};

// The exit host over one aircraft for one mission visit; owns nothing.
class WorldExit final : public ExitHost {
 public:
  WorldExit(Simulation& world, FrameInputs& inputs, std::uint64_t aircraft, AircraftAttackServices& services)
      : world_(world), inputs_(inputs), aircraft_(aircraft), services_(services) {}

  void clear_target() override;
  void retreat() override;

 private:
  Simulation& world_;
  FrameInputs& inputs_;
  std::uint64_t aircraft_;
  AircraftAttackServices& services_;
};

}  // namespace sim::world::aircraft_attack
