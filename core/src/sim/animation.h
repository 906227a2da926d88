#pragma once

// The running animation sequence of an entity.

namespace sim::animation {

struct Animation {
  friend bool operator==(const Animation&, const Animation&) = default;
};

}  // namespace sim::animation
