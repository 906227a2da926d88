/*
 * Answers a trigger explosion's questions from the rules and the world. An index leads to a
 * weapon, the weapon to a warhead name, and that name with the damage and the point to an
 * animation, whose interned value the spawn call takes back. A step that finds nothing returns
 * none.
 */
#include "sim/match/world_trigger_explosion.h"

#include "rules/ruleset/rule_set.h"
#include "rules/warhead_type.h"
#include "rules/weapon_type.h"
#include "sim/combat/detonation_anim.h"
#include "sim/game_entity/combat/combat_weapon.h"
#include "sim/world/simulation.h"

namespace sim::match::world_trigger_explosion {

namespace detonation_anim = combat::detonation_anim;

std::optional<ExplosionWeapon> WorldExplosionAnswers::weapon_by_array_index(std::int32_t index) const {
  // The sign is tested before the cast, which would turn -1 into a huge index. With 3 weapons, 0
  // to 2 are valid and 3 gives none.
  if (index < 0 || static_cast<std::size_t>(index) >= rules_.weapons.size()) return std::nullopt;
  const auto slot = static_cast<std::uint32_t>(index);
  return ExplosionWeapon{slot, rules_.weapons[slot].damage};
}

std::optional<std::string> WorldExplosionAnswers::warhead(const ExplosionWeapon& weapon) const {
  if (weapon.index >= rules_.weapons.size()) return std::nullopt;
  const auto& type = rules_.weapons[weapon.index];
  // A resolved warhead takes precedence, and its name is what detonation_anim then looks up in the
  // rules.
  if (const auto* resolved = combat::combat_weapon::warhead_of(rules_, type)) return resolved->name;
  return type.warhead;
}

std::optional<std::uint32_t> WorldExplosionAnswers::detonation_anim(const Coord& at, const std::string& warhead,
                                                                    std::int32_t damage) const {
  const auto* type = rules_.warhead(warhead);
  if (type == nullptr) return std::nullopt;
  const auto* grid = world_.resolved_terrain_grid();
  detonation_anim::SelectContext context{world_.interner, world_.scenario_rng, grid, world_.shared_cell_dummy, rules_};
  const detonation_anim::Point point{at[0], at[1], at[2]};
  // The land under the point is worked out first because the selection takes it beside the damage.
  const std::int32_t land = detonation_anim::land_at(grid, world_.shared_cell_dummy, point);
  const auto choice = detonation_anim::select_with_context(context, *type, damage, land, point);
  if (!choice) return std::nullopt;
  return choice->anim.value;
}

// Cell and offset join into one coordinate: cell 10 with offset 128 gives 10 * 256 + 128 = 2688.
// The operands are widened to 32 bits first. The animation value must come from this world's
// interner.
void WorldExplosionAnswers::spawn_explosion_anim(std::uint32_t anim, std::int16_t cell_x, std::int16_t cell_y,
                                                 std::int32_t sub_x, std::int32_t sub_y, std::int8_t level) {
  // Only the level is given: the effect stands at that level's height.
  const detonation_anim::Point point{std::int32_t{cell_x} * 256 + sub_x, std::int32_t{cell_y} * 256 + sub_y,
                                     std::int32_t{level} * world::trigger_camera::kLevelLeptons};
  effects_.spawn(world_, detonation_anim::placed_effect(intern::InternedId{anim}, point));
}

}  // namespace sim::match::world_trigger_explosion
