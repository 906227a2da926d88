#pragma once

// The animations' answers of a running match: the explosion effects become
// animations in the world's store, the object pass tells animations from
// other non-entities, named animations are spawned, and the frame's local
// step advances the presentation animations.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "sim/combat/detonation_anim.h"
#include "sim/components/components.h"
#include "sim/match/open_questions/projectiles_and_animations.h"
#include "sim/roles/frame_roles.h"

namespace sim::match::world_animations {

// Each placed effect is spawned as a combat explosion.
class WorldExplosionEffects final : public combat::detonation_anim::ExplosionEffects {
 public:
  explicit WorldExplosionEffects(const rules::ruleset::RuleSet& rules) : rules_(rules) {}
  void spawn(world::Simulation& world, const combat::detonation_anim::PlacedEffect& effect) override;

 private:
  const rules::ruleset::RuleSet& rules_;
};

// A free-standing detonation's animation is chosen by weapon delivery and
// placed through the explosion effects; the sounds and the trailers of
// aircraft, lasers and alpha shapes still answer from the open questions.
class WorldAnimations final : public open_questions::OpenAnimations {
 public:
  WorldAnimations(combat::detonation_anim::ExplosionEffects& effects, const roles::FrameRoles& roles)
      : effects_(effects), roles_(roles) {}
  util::Result<void> spawn_detonation_anim(world::Simulation& world, world::frame_inputs::FrameInputs& inputs,
                                           intern::InternedId warhead, std::int32_t damage,
                                           const roles::Coord& at) override;
  world::frame_hosts::NonEntityKind non_entity_kind(const world::Simulation& world, std::uint64_t id) const override;
  void spawn_anim(world::Simulation& world, world::frame_inputs::FrameInputs& inputs, std::string_view name,
                  const roles::Coord& at) override;
  world::frame_hosts::StepResult<> local_anims(world::Simulation& world,
                                               world::frame_inputs::FrameInputs& inputs) override;

 private:
  combat::detonation_anim::ExplosionEffects& effects_;
  const roles::FrameRoles& roles_;
};

// The named landing animation at the point (no owner, loops 1, draw flags
// 0x600, Runtime); the spawn's error.
util::Result<void> spawn_landing_anim(world::Simulation& world, const rules::ruleset::RuleSet& rules,
                                      std::string_view name, const components::DriveCoord& at);

// The interned animation at the cell and in-cell offsets, at the height
// level's floor (104 leptons a level); the spawn's error.
util::Result<void> spawn_dig_anim(world::Simulation& world, const rules::ruleset::RuleSet& rules,
                                  intern::InternedId anim, std::int16_t cell_x, std::int16_t cell_y,
                                  std::int32_t fraction_x, std::int32_t fraction_y, std::uint8_t level);

}  // namespace sim::match::world_animations
