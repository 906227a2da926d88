#pragma once

// The creation of every particle system: its ids (the world's, or the
// presented store's while presenting), its target and owner, its timers,
// and its registration among the logic objects.

#include <array>
#include <cstdint>
#include <optional>
#include <utility>

#include "sim/game_entity/combat/attack_target.h"
#include "sim/intern/intern.h"

namespace rules::ruleset {
class RuleSet;
}
namespace sim::world {
class Simulation;
}

namespace sim::particle_world::spawn {

using Coord = std::array<std::int32_t, 3>;

struct ParticleSystemRequest {
  std::uint32_t type_id = 0;
  Coord at{};
  std::optional<combat::attack_target::TargetKind> target = std::nullopt;
  std::optional<std::uint64_t> owner = std::nullopt;
  // Used when there is no target.
  Coord target_coords{};
  std::optional<intern::InternedId> owner_house = std::nullopt;
};

// (spawned, id): spawned is false only when a given target has no
// coordinates; the id is used up either way. No draw is made.
std::pair<bool, std::uint64_t> spawn_particle_system(world::Simulation& world, const rules::ruleset::RuleSet& rules,
                                                     const ParticleSystemRequest& request);

// As spawn_particle_system; a presentation-only type is spawned as a
// presented system when the caller allows it, taking none of the world's
// ids or draws.
std::pair<bool, std::uint64_t> spawn_effect_particle_system(world::Simulation& world,
                                                            const rules::ruleset::RuleSet& rules, bool presentable,
                                                            const ParticleSystemRequest& request);

// Sets the store's presenting flag for its lifetime, restoring the old one.
class PresentingScope {
 public:
  explicit PresentingScope(world::Simulation& world);
  ~PresentingScope();
  PresentingScope(const PresentingScope&) = delete;
  PresentingScope& operator=(const PresentingScope&) = delete;

 private:
  world::Simulation& world_;
  bool before_;
};

}  // namespace sim::particle_world::spawn
