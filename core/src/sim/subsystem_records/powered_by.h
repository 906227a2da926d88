/*
 * Pairs the result of a power check with the number of its last scan, as plain saved data.
 */
#pragma once

// The power source an object depends on.

#include <cstdint>
#include <string_view>

namespace sim::powered_by {

struct PoweredBySource {
  std::uint32_t last_scan = 0;
  // Starts true, so a new record counts as powered until something clears it.
  bool powered = true;
  friend bool operator==(const PoweredBySource&, const PoweredBySource&) = default;

  static constexpr std::string_view kSavedName = "PoweredBySource";
  template <class V>
  void fields(V& v) {
    v.field("last_scan", last_scan);
    v.field("powered", powered);
  }
};

}  // namespace sim::powered_by
