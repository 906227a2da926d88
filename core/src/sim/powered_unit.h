#pragma once

// Switching units off by the powered-unit rules.

namespace sim::powered_unit {

struct Deactivation {
  bool value = false;
  bool is_offline() const { return value; }
  friend bool operator==(Deactivation, Deactivation) = default;
};

}  // namespace sim::powered_unit
