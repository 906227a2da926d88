#pragma once

// A pending C4 detonation on a building.

namespace sim::c4_plant {

struct C4Detonation {
  friend bool operator==(const C4Detonation&, const C4Detonation&) = default;
};

}  // namespace sim::c4_plant
