#pragma once

// The idle wander of a visceroid.

#include <cstdint>

namespace sim::visceroid {

struct IdleWander {
  std::int32_t direction = -1;
  friend bool operator==(const IdleWander&, const IdleWander&) = default;
};

}  // namespace sim::visceroid
