#pragma once

// What a destroyed building does to the objects in radio contact with it
// (units docked on it, aircraft on its pads): a contact that stands at
// least a cell from the building's centre is told that contact is over,
// one closer, or any contact of a helipad, is destroyed with it.

#include <cstdint>
#include <span>

#include "sim/combat/death_effects.h"
#include "sim/intern/intern.h"

namespace rules::ruleset {
class RuleSet;
}
namespace sim::world {
class Simulation;
}

namespace sim::world::lifecycle::detach {

// The radio message that tells a contact its building is gone.
inline constexpr std::uint32_t kRadioBuildingGone = 23;
// A contact this close (squared leptons) goes down with the building.
inline constexpr std::int64_t kDestroyedWithinSquared = 65536;

// What the contacts' fates reach outside the world's own records.
class DeadContactsHost {
 public:
  virtual ~DeadContactsHost() = default;
  // The contact receives the radio message from the building.
  virtual void receive_radio(Simulation& world, std::uint64_t contact, std::uint64_t building,
                             std::uint32_t message) = 0;
  // Commits at once, as a batch of one, the damage of the warhead on the
  // contact (no source, no firer); the death effects it leaves.
  virtual combat::death_effects::DeathEffects commit_damage(Simulation& world, std::uint64_t contact,
                                                            std::int32_t damage, intern::InternedId warhead) = 0;
};

// The contacts of the dead building, in the given order; ids the store no
// longer holds are skipped. Without the building's type nothing happens.
combat::death_effects::DeathEffects building_now_dead_contacts(Simulation& world, std::uint64_t building,
                                                               std::span<const std::uint64_t> contacts,
                                                               const rules::ruleset::RuleSet& rules,
                                                               DeadContactsHost& host);

}  // namespace sim::world::lifecycle::detach
