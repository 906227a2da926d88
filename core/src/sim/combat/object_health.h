/*
 * Holds an object's current hit points as a signed, comparable value.
 */
#pragma once

// Hit points.

#include <cstdint>

namespace sim::combat::object_health {

struct Health {
  std::int32_t current = 0;
  friend bool operator==(Health, Health) = default;
};

}  // namespace sim::combat::object_health
