#include "sim/strikes/abduction.h"

#include <variant>

#include "rules/object_type.h"
#include "rules/onyx_warhead.h"
#include "rules/ruleset/rule_set.h"
#include "rules/warhead_type.h"
#include "rules/weapon_type.h"
#include "sim/superweapon/invulnerability.h"
#include "sim/world/simulation.h"
#include "sim/world/world_reads.h"
#include "util/native_x87/masked.h"

namespace sim::abduction {

namespace {

using game_entity::GameEntity;
using X87 = util::native_x87::MaskedX87Chop53;
using util::native_x87::MaskedX87Ordering;

bool above(MaskedX87Ordering ordering) { return ordering == MaskedX87Ordering::Greater; }

// The warhead's Onyx house filter for the target; a warhead without Onyx
// rules filters as the default rules do, a weapon without a warhead the
// rules hold admits every house.
bool house_admitted(const world::Simulation& world, const rules::ruleset::RuleSet& rules, const GameEntity& abductor,
                    const GameEntity& target, const rules::weapon_type::WeaponType& weapon) {
  if (!weapon.warhead) return true;
  const rules::warhead_type::WarheadType* warhead = rules.warhead(*weapon.warhead);
  if (warhead == nullptr) return true;
  static const rules::onyx_warhead::OnyxWarheadRules kDefault;
  const rules::onyx_warhead::OnyxWarheadRules& onyx = warhead->onyx_combat() ? *warhead->onyx_combat() : kDefault;
  const bool same = abductor.owner == target.owner;
  const bool allied = same || world.house_alliances.is_allied(world.interner, abductor.owner, target.owner);
  return onyx.can_affect_house(true, same, allied, warhead->affects_allies);
}

// Room in the abductor's hold for a target of the size: by size, the size
// must not exceed `Passengers` less the sizes carried; else fewer than
// `Passengers` must be aboard.
bool hold_has_room(const GameEntity& abductor, const rules::object_type::ObjectType& type,
                   util::native_x87::NativeF64Bits size) {
  const auto* hold = std::get_if<passenger::Transport>(&abductor.passenger_role->role);
  if (!type.onyx_passengers_by_size()) {
    const auto aboard = static_cast<std::int64_t>(hold != nullptr ? hold->cargo.passengers.size() : 0);
    return aboard < type.transport.passengers;
  }
  auto carried = X87::load_i32(0);
  if (hold != nullptr) {
    for (const auto& carried_size : hold->cargo.passenger_sizes)
      carried = X87::add(carried, X87::load_f64(carried_size.bits()));
  }
  const auto room = X87::sub(X87::load_i32(type.transport.passengers), carried);
  return !above(X87::compare(X87::load_f64(size.bits()), room));
}

}  // namespace

bool onyx_psionics_immune(const world::Simulation& world, const rules::ruleset::RuleSet& rules, std::uint64_t target,
                          std::optional<std::int32_t> module_immunity) {
  const GameEntity* e = world.substrate.store.get(target);
  if (e == nullptr) return true;
  const rules::object_type::ObjectType* type = world::world_reads::object_type_of(world, rules, *e);
  if (type == nullptr) return true;
  if (module_immunity) return (*module_immunity & 1) != 0;
  if (type->combat.immune_to_psionics) return true;
  const auto& abilities = type->promotion_abilities();
  return abilities && abilities->psionics_immune(e->veterancy.raw);
}

bool onyx_abduction_admits(const world::Simulation& world, const rules::ruleset::RuleSet& rules, std::uint64_t abductor,
                           std::uint64_t target, const rules::weapon_type::WeaponType& weapon) {
  const GameEntity* from = world.substrate.store.get(abductor);
  const GameEntity* taken = world.substrate.store.get(target);
  if (from == nullptr || taken == nullptr || taken->category == entity_store::EntityCategory::Structure) return false;
  const rules::object_type::ObjectType* from_type = world::world_reads::object_type_of(world, rules, *from);
  const rules::object_type::ObjectType* taken_type = world::world_reads::object_type_of(world, rules, *taken);
  if (from_type == nullptr || taken_type == nullptr) return false;
  if (taken_type->combat.immune_to_abduction) return false;
  if (!house_admitted(world, rules, *from, *taken, weapon)) return false;
  if (superweapon::invulnerability::is_invulnerable(taken->invulnerability, world::world_reads::frame_of(world))) {
    return false;
  }
  const auto& limits = weapon.onyx_abductor;
  // A type of Strength 0 gives an infinite ratio (refused) for a live
  // target and a NaN (not above the limit) for one at 0, as the masked x87
  // division does.
  const auto ratio = X87::div(X87::load_i32(taken->health.current), X87::load_i32(taken_type->role.strength));
  if (above(X87::compare(ratio, X87::load_f64(limits.abduct_below_percent.bits())))) return false;
  if (limits.max_health > 0 && taken->health.current > limits.max_health) return false;
  if (above(X87::compare(X87::load_f64(taken_type->transport.size.bits()),
                         X87::load_f64(from_type->transport.size_limit.bits())))) {
    return false;
  }
  return hold_has_room(*from, *from_type, taken_type->transport.size);
}

}  // namespace sim::abduction
