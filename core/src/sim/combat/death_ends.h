#pragma once

// The ends of a dying body that reach outside a damage run: the stun of a
// sinking hulk, the crash of an airborne object and a vehicle's crew. The
// world's answers come with the frame's inputs of the run in progress.

#include <cstdint>
#include <optional>

#include "sim/roles/forward.h"

namespace sim::world {
class Simulation;
}

namespace sim::combat::death_ends {

class DeathEnds {
 public:
  virtual ~DeathEnds() = default;
  // Stops the object at once.
  virtual void stun(world::Simulation& world, roles::FrameInputs& inputs, std::uint64_t id) = 0;
  // Starts the crash of an airborne object; true when it crashes.
  virtual bool foot_crash(world::Simulation& world, roles::FrameInputs& inputs, std::uint64_t id,
                          std::optional<std::uint64_t> killer) = 0;
  // The crew of the dying vehicle leaves it, unless `no_crew`.
  virtual void spawn_vehicle_crew(world::Simulation& world, roles::FrameInputs& inputs, std::uint64_t id,
                                  bool no_crew) = 0;
};

}  // namespace sim::combat::death_ends
