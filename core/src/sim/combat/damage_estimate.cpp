/*
 * Chains the shared damage arithmetic into a prediction: firepower through fire_damage, the
 * target's divisors through defence_divides_unfloored, then the warhead through
 * apply_warhead_damage. The world is read through a const reference, so asking changes nothing.
 * receive_damage uses the same last two steps, and a change to them moves estimate and receipt
 * together.
 */
#include "sim/combat/damage_estimate.h"

#include <algorithm>

#include "rules/ruleset/rule_set.h"
#include "rules/warhead_type.h"
#include "rules/weapon_type.h"
#include "sim/combat/damage_area.h"
#include "sim/combat/damage_kernel.h"
#include "sim/combat/damage_receive.h"
#include "sim/combat/fire_error_world.h"
#include "sim/combat/veterancy/experience.h"
#include "sim/game_entity/combat/combat_weapon.h"
#include "sim/game_entity/game_entity.h"
#include "sim/world/simulation.h"

namespace sim::combat::damage_estimate {

namespace {

// The rank ability that grants firepower.
constexpr std::size_t kFirepowerAbility = 2;

// Rank 2 passes both tests, so it keeps what the veteran list grants; rank 1 does not read the
// elite list.
bool grants(const rules::object_type::ObjectType& type, std::uint8_t rank, std::size_t ability) {
  const auto a = static_cast<rules::object_type::Ability>(ability);
  return (rank >= 1 && type.veteran_abilities.has(a)) || (rank == 2 && type.elite_abilities.has(a));
}

}  // namespace

std::int32_t estimated_damage_on(const world::Simulation& world, const rules::ruleset::RuleSet& rules,
                                 std::uint64_t firer, std::uint64_t target,
                                 const rules::weapon_type::WeaponType& weapon) {
  const game_entity::GameEntity* f = world.entities().get(firer);
  const game_entity::GameEntity* t = world.entities().get(target);
  if (f == nullptr || t == nullptr) return 0;
  const auto* firer_type = fire_error_world::type_of(world, rules, *f);
  if (firer_type == nullptr) return 0;
  if (weapon.is_sonic || weapon.use_fire_particles) return 0;
  if (weapon.damage < 1) return weapon.damage;
  damage_kernel::FireDamageInput input;
  if (grants(*firer_type, veterancy::rank_level(f->veterancy.raw), kFirepowerAbility)) {
    input.veteran_firepower = rules.general.veteran_combat;
  }
  // Houses carry no firepower multiplier yet: 1.0.
  input.object_firepower = f->firepower_multiplier();
  const auto* target_type = fire_error_world::type_of(world, rules, *t);
  const std::int32_t d =
      damage_receive::defence_divides_unfloored(damage_kernel::fire_damage(weapon.damage, false, input),
                                                damage_area::receiver_divisors(world, rules, *t, target_type));
  const auto* warhead = combat_weapon::warhead_of(rules, weapon);
  if (warhead == nullptr) return 0;
  // A target without a resolved type counts as armour 0, while a firer without one has already
  // ended the estimate with 0.
  const damage_kernel::WarheadFalloff falloff{
      warhead->interaction(target_type != nullptr ? target_type->armor_id() : rules::armor::ArmorId{0}).multiplier,
      warhead->cell_spread, warhead->percent_at_max};
  // The floor of 1 comes before the kernel, so the result can still be 0: 5 divided by 10
  // truncates to 0, is raised to 1, and a multiplier of 0.5 truncates it to 0 again.
  return damage_kernel::apply_warhead_damage(std::max(d, 1), falloff, 0, world.session.no_damage,
                                             rules.combat_damage.max_damage);
}

}  // namespace sim::combat::damage_estimate
