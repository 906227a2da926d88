#pragma once

// The damage calls' follow-up queue as the movement wiring sees it: every
// call goes to the world's call follow-up list.

#include <cstdint>

#include "sim/strikes/sim_combat_commit.h"
#include "sim/world_movers/movement_wiring.h"

namespace sim::world::movement_wiring {

class DamageFollowUps final : public sim_combat_commit::FollowUpQueue {
 public:
  explicit DamageFollowUps(MovementNeighbours& neighbours) : neighbours_(neighbours) {}
  void append(std::uint8_t kind, const sim_combat_commit::DamageCall& call) override {
    neighbours_.queue_damage_call(kind, call);
  }

 private:
  MovementNeighbours& neighbours_;
};

}  // namespace sim::world::movement_wiring
