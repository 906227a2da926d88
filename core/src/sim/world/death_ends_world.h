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
  // The neighbours must outlive this.
  explicit WorldDeathEnds(movement_wiring::MovementNeighbours& neighbours) : neighbours_(neighbours) {}

  void stun(Simulation& world, roles::FrameInputs& inputs, std::uint64_t id) override;
  bool foot_crash(Simulation& world, roles::FrameInputs& inputs, std::uint64_t id,
                  std::optional<std::uint64_t> killer) override;
  void spawn_vehicle_crew(Simulation& world, roles::FrameInputs& inputs, std::uint64_t id, bool no_crew) override;

  // The idle entry of a crew placed on the map; none leaves its missions as
  // they are.
  void set_reveal_idle(lifecycle::RevealIdle* idle) { idle_ = idle; }

 private:
  movement_wiring::MovementNeighbours& neighbours_;
  lifecycle::RevealIdle* idle_ = nullptr;
};

}  // namespace sim::world::death_ends_world
