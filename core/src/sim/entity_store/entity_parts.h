#pragma once

// What the store derives from the parts of an entity record: its airborne
// triple and the animations it holds.

#include <cstdint>
#include <optional>

#include "sim/entity_store/columns.h"

namespace sim::entity_store {

// (air bucket, air entry order, id) while the entity's foot-air state holds
// a bucket. The record carries no foot-air state yet, so no entity is
// airborne.
inline std::optional<AirborneEntry> airborne_entry(const GameEntity&) { return std::nullopt; }

// Calls f(animation id) for every animation the entity holds, in holder
// walk order: the fall state's parachute, the EMP sparkle, the parasite
// grapple, then each attached effect's animation. The record holds none of
// these parts yet.
template <class F>
void walk_anim_holders(const GameEntity&, F&&) {}

}  // namespace sim::entity_store
