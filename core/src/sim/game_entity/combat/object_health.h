/*
 * Holds one signed hit point count, 0 by default, which neither the comparison nor the visitor
 * clamps.
 */
#pragma once

// Hit points.

#include <cstdint>
#include <string_view>

namespace sim::combat::object_health {

struct Health {
  std::int32_t current = 0;
  friend bool operator==(Health, Health) = default;

  static constexpr std::string_view kSavedName = "Health";
  template <class V>
  void fields(V& v) {
    v.field("current", current);
  }
};

}  // namespace sim::combat::object_health
