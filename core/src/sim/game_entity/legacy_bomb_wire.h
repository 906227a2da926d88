#pragma once

// The entity's legacy bomb slot: older saves kept a bomb inside the object
// here; the running record holds nothing in it.

namespace sim::game_entity::legacy_bomb_wire {

struct AbsentSlot {
  friend bool operator==(AbsentSlot, AbsentSlot) = default;
};

}  // namespace sim::game_entity::legacy_bomb_wire
