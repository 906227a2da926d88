#pragma once

// The world's area damage for the frame roles: one run over the frame's
// rules, with the houses' alliances and the lifecycle's deferred deletion
// taken from the roles in use when it runs.

#include <cstdint>
#include <optional>

#include "sim/combat/damage_area.h"
#include "sim/roles/forward.h"

namespace sim::roles {
struct FrameRoles;
}

namespace sim::combat::world_damage {

class WorldAreaDamage final : public damage_area::AreaDamageNeighbours {
 public:
  // The roles must outlive this; they are read at every call.
  explicit WorldAreaDamage(const roles::FrameRoles& roles) : roles_(roles) {}

  bool allied(const world::Simulation& world, intern::InternedId a, intern::InternedId b) override;
  void queue_deletion(world::Simulation& world, std::uint8_t ticket, std::uint64_t id) override;

  // The blast of the named warhead at the point. A warhead the rules do not
  // hold deals nothing; an attacker that no longer exists counts as no
  // attacker. True when a bridge changed.
  bool apply(world::Simulation& world, roles::FrameInputs& inputs, const roles::Coord& at, std::int32_t damage,
             intern::InternedId warhead, std::optional<std::uint64_t> attacker);

 private:
  const roles::FrameRoles& roles_;
};

}  // namespace sim::combat::world_damage
