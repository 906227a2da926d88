#pragma once

// The superweapons a house's buildings give it: the providers, whether a
// house may have a superweapon, the owned-supers walk that takes away,
// suspends and resumes superweapons as providers and power change, the
// per-frame grant of the provided ones and the per-building charges kept
// in step with the providing buildings. The classic rules are applied in
// every form: with the Onyx rules the always-granted types, upgrades, EMP,
// operation and drain hand-overs are not held.

#include <set>
#include <string_view>

#include "sim/intern/intern.h"

namespace rules::ruleset {
class RuleSet;
}
namespace sim::world {
class Simulation;
}

namespace sim::house::house_supers {

using intern::InternedId;

// The types the house's live buildings provide, and those of them whose
// building is online.
struct SuperProviders {
  std::set<InternedId> provided;
  std::set<InternedId> powered;
  std::set<InternedId> operational;
  friend bool operator==(const SuperProviders&, const SuperProviders&) = default;
};

SuperProviders provider_supers(const world::Simulation& world, const rules::ruleset::RuleSet& rules, InternedId house);

// The type exists and has no AuxBuilding, or the house counts an active
// building of it.
bool super_weapon_available(const world::Simulation& world, const rules::ruleset::RuleSet& rules, InternedId house,
                            std::string_view type);

// Loses the house's superweapons whose providers are gone (all of them for
// a defeated house) and suspends or resumes the rest with its power; each
// change sets the house's tech recheck and pushes the state-changed event.
// A paid selection that did not survive releases its source's animation
// and announces its destination.
void run_owned_supers_walk(world::Simulation& world, const rules::ruleset::RuleSet& rules, InternedId house);

// Grants every provided superweapon, at low power when the house is.
void grant_provided_supers(world::Simulation& world, const rules::ruleset::RuleSet& rules, InternedId house);

// The per-building charges of every instance of the house in step with its
// providing buildings of types with SuperWeaponPerBuilding.
void sync_building_charges(world::Simulation& world, const rules::ruleset::RuleSet& rules, InternedId house);

}  // namespace sim::house::house_supers
