#pragma once

// The blow-up's outright kill through the world's damage commit: one
// object receiver without an attacker, its protections lifted and no crew
// left, committed at once with the neighbours of the world's area damage.

#include "sim/house/blowup.h"

namespace sim::combat::world_damage {
class WorldAreaDamage;
}

namespace sim::house {

class DirectKill final : public ObjectKill {
 public:
  // The neighbours must outlive this.
  explicit DirectKill(combat::world_damage::WorldAreaDamage& neighbours) : neighbours_(neighbours) {}
  void kill(world::Simulation& world, world::frame_inputs::FrameInputs& inputs, std::uint64_t id, std::int32_t damage,
            intern::InternedId warhead) override;

 private:
  combat::world_damage::WorldAreaDamage& neighbours_;
};

}  // namespace sim::house
