#pragma once

// Rocking after a hit or a shot.

namespace sim::rocking {

struct RockingState {
  friend bool operator==(const RockingState&, const RockingState&) = default;
};

}  // namespace sim::rocking
