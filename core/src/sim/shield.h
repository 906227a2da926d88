#pragma once

// An object's shield.

namespace sim::shield {

struct ShieldState {
  friend bool operator==(const ShieldState&, const ShieldState&) = default;
};

}  // namespace sim::shield
