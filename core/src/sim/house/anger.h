#pragma once

// A computer house's grudges and the house it hates most. Every change of
// anger re-chooses the enemy: the house, in array order, with the highest
// grudge above 0 that is registered, not defeated and not an ally; ties keep
// the earlier house, or, when distance breaks ties, go to a strictly nearer
// one.

#include <cstdint>

#include "sim/intern/intern.h"

namespace sim::world {
class Simulation;
}

namespace sim::house {

// Centre modes: 0 distance breaks ties, 1 the same in the base-game mode,
// 2 distance plays no part.
inline constexpr std::uint8_t kCentreNearest = 0;
inline constexpr std::uint8_t kCentreNearestBaseGame = 1;
inline constexpr std::uint8_t kCentreIgnored = 2;

// Adds the anger toward the target (never toward the house itself; under
// the Onyx form with the AI strategy running, never toward a passive house)
// and re-chooses the enemy.
void update_anger_nodes(world::Simulation& world, intern::InternedId house, intern::InternedId target,
                        std::int32_t amount, bool onyx_form, std::uint8_t centre_mode);

}  // namespace sim::house
