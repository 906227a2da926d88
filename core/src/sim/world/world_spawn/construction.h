#pragma once

// Per-entity copies of the type values that placement and movement read.

namespace sim::world::world_spawn::construction {

struct MoverFacts {
  bool omni_crusher = false;
  bool regular_crusher = false;
  bool drive_accelerates = true;
  bool omni_crush_resistant = false;
  bool immune_to_radiation = false;
  friend constexpr bool operator==(const MoverFacts&, const MoverFacts&) = default;
};

}  // namespace sim::world::world_spawn::construction
