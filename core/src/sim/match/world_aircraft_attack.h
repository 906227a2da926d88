#pragma once

// The aircraft attack mission's services over the world's air and combat
// modules: the fire locations and their centres, the strafing and range of
// the primary weapon, its fire coordinate, the aircraft-destination
// follow-up, the owner speeds and the mission effects. The attack-target
// queries (presence, distance, coordinates) are not built; their open
// answers are OpenAircraftAttack's.

#include <cstdint>
#include <optional>

#include "sim/world_movers/aircraft_attack.h"

namespace rules::ruleset {
class RuleSet;
}
namespace sim::mission::effects {
struct RepresentedConcreteMissionEffects;
}
namespace sim::roles {
class FollowUps;
}
namespace sim::world::aircraft_fire_location {
class AircraftFireLocationServices;
}

namespace sim::match::world_aircraft_attack {

using sim::components::DriveCoord;
using sim::components::NavTargetRef;
using world::Simulation;
using world::frame_inputs::FrameInputs;

// What the answers run through, borrowed for as long as they live.
struct AttackModules {
  const rules::ruleset::RuleSet& rules;
  world::aircraft_fire_location::AircraftFireLocationServices& fire;
  roles::FollowUps& follow_ups;
  const movement::ready_producer::OwnerSpeedHost& speeds;
  const mission::effects::RepresentedConcreteMissionEffects& effects;
};

class WorldAircraftAttackAnswers : public world::aircraft_attack::AircraftAttackServices {
 public:
  explicit WorldAircraftAttackAnswers(AttackModules modules) : modules_(modules) {}

  // Draws from the world's scenario generator.
  std::optional<NavTargetRef> aircraft_find_fire_location(Simulation& world, FrameInputs& inputs,
                                                          std::uint64_t aircraft, const NavTargetRef& target) override;
  void queue_aircraft_destination(Simulation& world, std::uint64_t aircraft,
                                  const std::optional<NavTargetRef>& destination) override;
  bool aircraft_strafes(const Simulation& world, const FrameInputs& inputs, std::uint64_t aircraft,
                        std::int32_t rank) override;
  // The fire locations' range of weapon 0 when the primary record at the
  // rank resolves.
  std::optional<std::int32_t> primary_weapon_range(const Simulation& world, const FrameInputs& inputs,
                                                   std::uint64_t aircraft, std::int32_t rank) override;
  // The muzzle point of the primary weapon's offset at the rank (a zero
  // offset without one); the aircraft's position when its type is unknown.
  DriveCoord fire_coordinate(const Simulation& world, const FrameInputs& inputs, std::uint64_t aircraft,
                             std::int32_t rank) override;
  std::optional<DriveCoord> fire_location_center(const Simulation& world, const NavTargetRef& target) override;
  const movement::ready_producer::OwnerSpeedHost& owner_speeds() override { return modules_.speeds; }
  // The represented preflight of an empty target.
  bool preflight_represented(Simulation& world, FrameInputs& inputs, std::uint64_t aircraft) override;
  void apply_empty_target(Simulation& world, FrameInputs& inputs, std::uint64_t aircraft) override;

 private:
  AttackModules modules_;
};

}  // namespace sim::match::world_aircraft_attack
