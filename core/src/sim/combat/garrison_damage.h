#pragma once

// A detonation that reaches the occupants of a garrisoned building (Onyx):
// whether the shot passes into the building, which occupant it finds, and
// whether that occupant dies at once or takes a share of the damage. The
// building's occupant list belongs to the garrison and is reached through
// `GarrisonOccupants`.

#include <cstdint>
#include <optional>
#include <vector>

#include "sim/combat/combat_aoe.h"
#include "sim/combat/death_effects.h"
#include "sim/intern/intern.h"

namespace rules::ruleset {
class RuleSet;
}
namespace sim::world {
class Simulation;
}
namespace sim::combat::receiver_run {
struct ReceiverRun;
}
namespace sim::combat::damage_area {
class AreaDamageNeighbours;
}

namespace sim::combat::garrison_damage {

// A building's occupants and what their leaving asks of the garrison.
class GarrisonOccupants {
 public:
  virtual ~GarrisonOccupants() = default;
  // The occupant ids in entry order; empty when the building holds none.
  virtual std::vector<std::uint64_t> ids(const world::Simulation& world, std::uint64_t building) const = 0;
  // The index of the occupant due to fire.
  virtual std::int32_t fire_index(const world::Simulation& world, std::uint64_t building) const = 0;
  virtual void set_fire_index(world::Simulation& world, std::uint64_t building, std::int32_t index) = 0;
  // Takes the first occurrence of the occupant off the list; the fire index
  // stays.
  virtual void remove_expired(world::Simulation& world, std::uint64_t building, std::uint64_t occupant) = 0;
  // Raises the module events of the occupant leaving the building.
  virtual void garrison_left(world::Simulation& world, std::uint64_t building, std::uint64_t occupant) = 0;
  // Removes the occupant from the world without an exit and applies the
  // pending follow-ups.
  virtual void remove_without_exit(world::Simulation& world, std::uint64_t occupant) = 0;
  // Refreshes the spatial threat of the building's house.
  virtual void refresh_spatial_threat(world::Simulation& world, std::uint64_t building) = 0;
  // Re-evaluates the building's raid status and applies the pending
  // follow-ups.
  virtual void eval_raid_status(world::Simulation& world, std::uint64_t building) = 0;
};

// The detonation as the occupants see it.
struct OccupantHit {
  std::uint64_t building = 0;
  std::uint64_t projectile = 0;
  std::optional<intern::InternedId> projectile_type = std::nullopt;
  std::optional<intern::InternedId> source_house = std::nullopt;
  // 0: no firer.
  std::uint64_t firer = 0;
  std::int32_t base_damage = 0;
  intern::InternedId warhead{};
};

// ceil(multiplier × base) in native double, saturated to 32 bits.
std::int32_t occupant_damage(double multiplier, std::int32_t base_damage);

// The occupant damage of one detonation on a building whose type lets
// shots pass (`UC.PassThrough` above 0) and which holds occupants. Draws
// from the scenario generator. A killed occupant leaves the list (at once,
// or after the hit that killed it, whose body goes through the death
// handling); the fire index is kept inside the list and the projectile is
// neutered. True when the shot reached an occupant.
bool damage_occupants(world::Simulation& world, receiver_run::ReceiverRun& run, const rules::ruleset::RuleSet& rules,
                      const OccupantHit& hit, damage_area::AreaDamageNeighbours& neighbours,
                      GarrisonOccupants& occupants, death_effects::DeathEffects& death,
                      std::vector<combat_aoe::AreaDamageReceiver>& receivers);

}  // namespace sim::combat::garrison_damage
