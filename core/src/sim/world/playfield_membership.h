#pragma once

// Whether an object has entered the playfield.

namespace sim::world::playfield_membership {

struct PlayfieldMembership {
  bool value = false;
  friend bool operator==(PlayfieldMembership, PlayfieldMembership) = default;
};

}  // namespace sim::world::playfield_membership
