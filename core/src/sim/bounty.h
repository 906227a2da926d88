#pragma once

// The bounty shown over a destroyed object.

#include <cstdint>

namespace sim::bounty {

struct BountyDisplayState {
  std::int32_t pending = 0;
  std::uint32_t deadline = 0;
  friend bool operator==(const BountyDisplayState&, const BountyDisplayState&) = default;
};

}  // namespace sim::bounty
