#pragma once

// The per-frame rocking of an object: a sinking hull tips forward, a
// crashing body spins freely, anything else swings back to level on two
// damped axes and may roll over.

#include <cstdint>

#include "sim/rocking/rocking.h"

namespace rules::object_type {
struct ObjectType;
}
namespace sim::game_entity {
struct GameEntity;
}

namespace sim::rocking::rocking_system {

// One axis of the state: its angle and velocity.
struct Axis {
  RockingFloat& angle;
  RockingFloat& velocity;
};

// Whether the object takes part in this frame's update: it is sinking, or it
// has a state that is crashing or not at rest.
bool updates(const game_entity::GameEntity& object);

// One frame of the damped swing of an axis toward level; the sideways axis
// pushes back harder while it still moves away from level.
void advance_axis(Axis axis, bool sideways, NativeF32Bits limit);

// One frame of rocking for an object that passes `updates`; true when the
// object has rolled over and must destroy itself (the caller deals the
// damage). `frame` reads the body facing mid-turn.
bool update(game_entity::GameEntity& object, const rules::object_type::ObjectType& type, std::int32_t frame);

}  // namespace sim::rocking::rocking_system
