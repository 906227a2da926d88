#pragma once

// Turning an object toward a facing the way its locomotor kind turns: a
// timed body turn, an instant snap of the body or of the barrel, or nothing.

#include <cstdint>

namespace sim::game_entity {
struct GameEntity;
}

namespace sim::movement::locomotor_turn {

// Drive, Hover, Teleport, Ship, Tunnel and Mech set a timed body turn; Walk
// and Jumpjet snap the body; Fly snaps the barrel (made first from the
// body's target and rate when missing); Rocket does nothing. A rate of 0 or
// less (a type with ROT 0) never divides: the facing takes the new value at
// once. False, with nothing changed, without a locomotor.
bool locomotor_do_turn(game_entity::GameEntity& entity, std::uint16_t facing, std::int32_t frame);

}  // namespace sim::movement::locomotor_turn
