#pragma once

// Tank-bunker links and a bunker building's runtime.

namespace sim::docking::bunker_install {

struct BunkerLinks {
  friend bool operator==(const BunkerLinks&, const BunkerLinks&) = default;
};

struct BunkerRuntime {
  friend bool operator==(const BunkerRuntime&, const BunkerRuntime&) = default;
};

}  // namespace sim::docking::bunker_install
