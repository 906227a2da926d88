#pragma once

// An object's airstrike link.

namespace sim::airstrike {

struct AirstrikeState {
  friend bool operator==(const AirstrikeState&, const AirstrikeState&) = default;
};

}  // namespace sim::airstrike
