#pragma once

// Passengers and garrisons over the world: boarding a transport head
// first, the ground unload of its head passenger onto a free cell behind
// it, and infantry entering and leaving a building's garrison.

#include <cstdint>

#include "util/error.h"

namespace sim::world {
class Simulation;
}
namespace sim::world::lifecycle {
struct UninitContext;
}

namespace sim::match::world_transport {

// The departure's answers: nothing departed, the head departed, or the
// phase at which it failed (the passenger is back at the head of the
// hold): 1 a party is missing, 3 no exit cell.
inline constexpr std::uint8_t kNothingDeparted = 0;
inline constexpr std::uint8_t kDeparted = 255;
inline constexpr std::uint8_t kPartyMissing = 1;
inline constexpr std::uint8_t kNoExit = 3;

// Puts the passenger in front of the head of the transport's hold, links
// it inside and takes it off the map. Refused for a missing object, a
// transport type without room (its Passengers) or a passenger larger than
// its SizeLimit.
util::Result<void> board_passenger(world::Simulation& world, const world::lifecycle::UninitContext& context,
                                   std::uint64_t transport, std::uint64_t passenger);
// The ground unload of the head passenger: the first free cell around the
// transport, the one behind it first, whose next cell outward is free too;
// else any free neighbour but the rear one. The passenger is placed there
// at its spot and sent on a Move.
std::uint8_t depart_cargo_head(world::Simulation& world, const world::lifecycle::UninitContext& context,
                               std::uint64_t transport);

// An infantryman enters the building's garrison (at the back of its
// occupants) and leaves the map. Refused for a missing object, a building
// type that cannot be occupied, or a full garrison (MaxNumberOccupants).
util::Result<void> enter_garrison(world::Simulation& world, const world::lifecycle::UninitContext& context,
                                  std::uint64_t building, std::uint64_t infantry);
// Lets every occupant out onto the free cells around the building, first
// come first out; the occupants that found no cell stay. How many left.
std::size_t eject_garrison(world::Simulation& world, const world::lifecycle::UninitContext& context,
                           std::uint64_t building);

}  // namespace sim::match::world_transport
