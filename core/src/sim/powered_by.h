#pragma once

// The power source an object depends on.

#include <cstdint>

namespace sim::powered_by {

struct PoweredBySource {
  std::uint32_t last_scan = 0;
  bool powered = true;
  friend bool operator==(const PoweredBySource&, const PoweredBySource&) = default;
};

}  // namespace sim::powered_by
