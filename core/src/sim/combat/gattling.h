#pragma once

// A gattling weapon's stage.

namespace sim::combat::gattling {

struct GattlingState {
  friend bool operator==(const GattlingState&, const GattlingState&) = default;
};

}  // namespace sim::combat::gattling
