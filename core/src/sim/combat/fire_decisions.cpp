/*
 * Answers yes-or-no questions about healing, waiting and retaliating firers, and scales one rearm
 * delay. Nothing here changes the world: the questions look objects up by id on each call, so an
 * id whose object has gone is an ordinary case with its own answer. The retaliation test goes
 * furthest, since it picks the weapon the retaliator would use, asks whether that is in range and
 * only then falls back on sight.
 */
#include "sim/combat/fire_decisions.h"

#include <array>
#include <span>

#include "map/resolved_terrain/native_cell_query.h"
#include "rules/object_type.h"
#include "rules/ruleset/rule_set.h"
#include "rules/weapon_type.h"
#include "sim/combat/aim_coord.h"
#include "sim/combat/fire_error_world.h"
#include "sim/combat/world_fire.h"
#include "sim/game_entity/combat/combat_weapon.h"
#include "sim/game_entity/game_entity.h"
#include "sim/game_entity/motion/ground_pose.h"
#include "sim/world/simulation.h"
#include "util/native_x87/masked.h"
#include "util/native_x87/sqrt_approx.h"

namespace sim::combat::fire_decisions {

bool heal_weapon_drops_target(const world::Simulation& world, const rules::ruleset::RuleSet& rules,
                              const rules::weapon_type::WeaponType* weapon, const attack_target::TargetKind& target,
                              bool infantry) {
  if (weapon == nullptr) return false;
  // The sum is taken in 64 bits so that it cannot overflow. Damage -50 with ambient damage 20
  // gives -30 and heals; with ambient damage 50 it gives 0 and the target is kept.
  if (static_cast<std::int64_t>(weapon->damage) + weapon->ambient_damage >= 0) return false;
  const auto* entity_target = std::get_if<attack_target::EntityTarget>(&target);
  if (entity_target == nullptr) return true;
  const game_entity::GameEntity* healed = world.substrate.store.get(entity_target->id);
  if (healed == nullptr) return true;
  const auto kind = infantry ? map::entities::EntityCategory::Infantry : map::entities::EntityCategory::Unit;
  if (!rules.onyx_plays && healed->category != kind) return true;
  const auto* type = fire_error_world::type_of(world, rules, *healed);
  // An object without a type is judged with strength 0, so it is dropped while its health is above
  // 0.
  const std::int32_t strength = type != nullptr ? type->role.strength : 0;
  const std::int32_t health = healed->health.current;
  // The Onyx ratio test of a medic reads the same as the strength rule for
  // a positive strength, and is taken to for the others.
  if (strength == 0) return health > 0;
  // For a negative strength the comparison turns round: at strength -100 a health of -100 is
  // dropped and -40 is kept. All three cases are the exact reverse of damaged in fire_error.cpp;
  // changing one side alone would let a healer keep a target it is refused fire on.
  if (strength < 0) return health <= strength;
  return health >= strength;
}

std::int32_t onyx_berserk_rearm_frames(std::int32_t delay, std::optional<util::native_x87::NativeF64Bits> factor) {
  if (!factor) return delay;
  using util::native_x87::MaskedX87Chop53;
  // A delay of 45 with a factor of 0.5 gives 22.5 and so 22 frames.
  return MaskedX87Chop53::ftol_i32_low_masked(
      MaskedX87Chop53::mul(MaskedX87Chop53::load_i32(delay), MaskedX87Chop53::load_f64(factor->bits())));
}

bool selection_is_quiet(const world::Simulation& world, const rules::ruleset::RuleSet& rules,
                        const attack_target::TargetKind& target) {
  const auto* entity_target = std::get_if<attack_target::EntityTarget>(&target);
  if (entity_target == nullptr) return true;
  const game_entity::GameEntity* object = world.substrate.store.get(entity_target->id);
  // The world holds no terrain objects of its own: an id that is not stored
  // names none.
  if (object == nullptr) return false;
  if (fire_error_world::type_of(world, rules, *object) == nullptr) return false;
  // With no terrain there are no cells to check against, so the object is taken to stand on one.
  if (!world.resolved_terrain) return true;
  const auto query = map::resolved_terrain::native_cell::NativeCellQuery::canonical(*world.resolved_terrain);
  const auto xy = movement::ground_pose::position_world_xy(object->position);
  // An object whose position falls on no cell is not quiet.
  return query.find_world(xy.x, xy.y).has_value();
}

bool retaliation_reaches(const world::Simulation& world, const rules::ruleset::RuleSet& rules, std::uint64_t retaliator,
                         std::uint64_t attacker) {
  const game_entity::GameEntity* r = world.substrate.store.get(retaliator);
  const game_entity::GameEntity* a = world.substrate.store.get(attacker);
  if (r == nullptr || a == nullptr) return false;
  const auto* r_type = fire_error_world::type_of(world, rules, *r);
  if (r_type == nullptr || fire_error_world::type_of(world, rules, *a) == nullptr) return false;
  const attack_target::TargetKind target = attack_target::EntityTarget{attacker};
  // Objects of one owner count as allied without asking the alliance table.
  const bool allied = r->owner == a->owner || world.house_alliances.is_allied(world.interner, r->owner, a->owner);
  const std::int32_t index = world_fire::automatic_weapon_index(
      world, rules, *r, *r_type, combat_weapon::rank_of(r->veterancy.raw.bits()), target, allied);
  const fire_error_world::FireSubject subject{world,
                                              rules,
                                              *r,
                                              *r_type,
                                              target,
                                              static_cast<std::uint32_t>(index),
                                              static_cast<std::int32_t>(world.session.binary_frame)};
  // A negative index means no weapon was chosen. The index is already cast to unsigned in the
  // subject, so this test has to come before in_range looks at it.
  const bool in_range = index >= 0 && fire_error_world::in_range(subject);
  const house::HouseState* house = world.houses.get(r->owner);
  // A retaliator whose house is not stored is treated like a computer's and always answers.
  if (house == nullptr) return true;
  const bool human =
      house->is_human || (world.session.rule_policy.counts_player_control_as_human() && house->player_control);
  if (!human || in_range) return true;
  // A human player's unit out of range answers only what it can see.
  const auto from = aim_coord::target_coordinate(world, rules, retaliator, attack_target::EntityTarget{retaliator});
  const auto to = aim_coord::target_coordinate(world, rules, retaliator, target);
  const std::array<std::int32_t, 3> delta{to.x - from.x, to.y - from.y, to.z - from.z};
  const std::int64_t distance = util::native_x87::sqrt_approx_length(std::span<const std::int32_t>(delta));
  // With sight 5 the right side is 2816, so an attacker up to 1408 leptons away is answered: five
  // and a half cells, half a cell beyond the sight. The height difference counts in the distance.
  return 2 * distance <= 512 * static_cast<std::int64_t>(r_type->combat.sight) + 256;
}

}  // namespace sim::combat::fire_decisions
