#pragma once

// A push that sets a vehicle rocking: the area rocker of an explosion and
// the grapple of a parasite. The push turns the object's velocities toward
// the side away from the source, in proportion to the strength and against
// the weight of the type.

#include <array>
#include <cstdint>
#include <optional>

#include "sim/rocking/rocking.h"

namespace sim::rocking::impulse {

struct RockerImpulse {
  // x, y, z in leptons.
  std::array<std::int32_t, 3> object{};
  std::array<std::int32_t, 3> source{};
  NativeF32Bits strength;
  // The type's Weight, signed 16.16 (65536 when the type sets none).
  std::int32_t weight = 65536;
  // The object's current body facing, 65536 to a turn.
  std::uint16_t facing = 0;
  // The forward response is taken whole, else halved.
  bool full = true;
  // False: the push has no effect at all.
  bool applies = true;
};

// Applies the push; true when it changed the state, which it creates zeroed
// when absent. Only the velocities change.
bool apply_rocker_impulse(std::optional<RockingState>& state, const RockerImpulse& impulse);

}  // namespace sim::rocking::impulse
