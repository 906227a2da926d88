#pragma once

// What other subsystems ask the movement pass and the locomotors about an
// object's motion now. Calls only read; an id that names no stored object
// answers false.

#include <cstdint>

#include "sim/roles/forward.h"

namespace sim::roles {

class MotionQueries {
 public:
  virtual ~MotionQueries() = default;
  // The movement query reports the object moving.
  virtual bool is_moving(const Simulation& world, std::uint64_t id) const = 0;
  // The object's locomotor reports motion at this frame.
  virtual bool is_moving_now(const Simulation& world, std::uint64_t id) const = 0;
  // The object is in the middle of a locomotor swap.
  virtual bool locomotor_swap(const Simulation& world, std::uint64_t id) const = 0;
};

}  // namespace sim::roles
