#pragma once

// The world's ends of dying bodies over the movement's neighbours: the stun
// and the crash are the crash's own services, the crew is placed with the
// module services' foot marks.

#include "sim/combat/death_ends.h"

namespace sim::world::movement_wiring {
class MovementNeighbours;
}
namespace sim::world::lifecycle {
class RevealIdle;
}

namespace sim::world::death_ends_world {

class WorldDeathEnds final : public combat::death_ends::DeathEnds {
 public:
  // The neighbours are read through the pointer at each call, so a match
  // that swaps its movement keeps them in step. The idle entry is that of a
  // crew placed on the map. Both must outlive this.
  WorldDeathEnds(movement_wiring::MovementNeighbours* const& neighbours, lifecycle::RevealIdle& idle)
      : neighbours_(neighbours), idle_(idle) {}

  void stun(Simulation& world, roles::FrameInputs& inputs, std::uint64_t id) override;
  bool foot_crash(Simulation& world, roles::FrameInputs& inputs, std::uint64_t id,
                  std::optional<std::uint64_t> killer) override;
  void spawn_vehicle_crew(Simulation& world, roles::FrameInputs& inputs, std::uint64_t id, bool no_crew) override;

 private:
  movement_wiring::MovementNeighbours* const& neighbours_;
  lifecycle::RevealIdle& idle_;
};

}  // namespace sim::world::death_ends_world
