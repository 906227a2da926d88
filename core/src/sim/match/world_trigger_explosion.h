#pragma once

// A trigger explosion's questions answered from the world: the rules' weapon
// list and warheads, the detonation animation chosen over the cell's land
// with the world's interner and scenario generator, and its spawn handed to
// the world's explosion effects. The combat light and the area damage
// follow-ups are open answers (OpenTriggerExplosion).

#include <cstdint>
#include <optional>
#include <string>

#include "sim/strikes/trigger_explosion.h"

namespace rules::ruleset {
class RuleSet;
}
namespace sim::combat::detonation_anim {
class ExplosionEffects;
}
namespace sim::world {
class Simulation;
}

namespace sim::match::world_trigger_explosion {

using world::trigger_explosion::Coord;
using world::trigger_explosion::ExplosionWeapon;

// Borrows the world for as long as it lives; the const animation choice
// draws from the world's generator through this handle.
class WorldExplosionAnswers : public world::trigger_explosion::ExplosionHost {
 public:
  WorldExplosionAnswers(world::Simulation& world, const rules::ruleset::RuleSet& rules,
                        combat::detonation_anim::ExplosionEffects& effects)
      : world_(world), rules_(rules), effects_(effects) {}

  // None past the list's ends.
  std::optional<ExplosionWeapon> weapon_by_array_index(std::int32_t index) const override;
  // The resolved warhead's name, else the weapon's own (none when it names
  // none).
  std::optional<std::string> warhead(const ExplosionWeapon& weapon) const override;
  // The warhead's animation for the damage on the land under the point, as
  // the interned name's value; none for a warhead the rules lack. Only an
  // animation list of an EMEffect warhead draws.
  std::optional<std::uint32_t> detonation_anim(const Coord& at, const std::string& warhead,
                                               std::int32_t damage) const override;
  void spawn_explosion_anim(std::uint32_t anim, std::int16_t cell_x, std::int16_t cell_y, std::int32_t sub_x,
                            std::int32_t sub_y, std::int8_t level) override;

 private:
  world::Simulation& world_;
  const rules::ruleset::RuleSet& rules_;
  combat::detonation_anim::ExplosionEffects& effects_;
};

}  // namespace sim::match::world_trigger_explosion
