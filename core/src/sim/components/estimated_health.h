#pragma once

// The health an object is predicted to keep after the shots already fired
// at it.

#include <compare>
#include <cstdint>
#include <string_view>

namespace sim::estimated_health {

// Compared as signed; arithmetic wraps at 32 bits.
struct EstimatedHealth {
  std::int32_t value = 0;
  friend constexpr auto operator<=>(const EstimatedHealth&, const EstimatedHealth&) = default;

  static constexpr std::string_view kSavedName = "EstimatedHealth";
  template <class V>
  void fields(V& v) {
    v.field("value", value);
  }
};

}  // namespace sim::estimated_health
