/*
 * Settles three consequences of an object's death and returns each as a value for the caller to
 * act on: a sound name, a detonation and a loss event. The detonation takes the longest path: a
 * weapon is chosen, turned into a payload of scaled damage and interned names, and then placed at
 * the dying object's point. The only state changed on the way is the generator, by the sound draw,
 * and the interner, by new names. An empty result means that there is nothing to play, detonate or
 * announce.
 */
#include "sim/combat/techno_death.h"

#include <algorithm>
#include <cctype>

#include "map/resolved_terrain/grid.h"
#include "rules/foundation.h"
#include "rules/object_type.h"
#include "rules/ruleset/rule_set.h"
#include "rules/weapon_type.h"
#include "sim/game_entity/combat/combat_weapon.h"
#include "sim/game_entity/game_entity.h"
#include "sim/game_entity/motion/ground_pose.h"
#include "sim/rng/sim_rng.h"
#include "sim/world/simulation.h"

namespace sim::combat::techno_death {

namespace {

using util::native_x87::X87Chop53;

// Upper-casing first gives spellings that differ only in case the same id.
intern::InternedId intern_upper(intern::StringInterner& interner, std::string_view name) {
  std::string upper(name);
  std::transform(upper.begin(), upper.end(), upper.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return interner.intern(upper);
}

// The weapon the object would fire first: its primary at its rank.
const rules::weapon_type::WeaponType* primary_weapon(const rules::ruleset::RuleSet& rules,
                                                     const rules::object_type::ObjectType& type,
                                                     const entity_store::GameEntity& e) {
  // Slot 0 is looked up at the rank held in the object's experience bits, so the weapon found can
  // change with veterancy.
  const auto record = combat_weapon::weapon_for_index(type, combat_weapon::rank_of(e.veterancy.raw.bits()), 0);
  return record ? combat_weapon::resolve(rules, *record) : nullptr;
}

}  // namespace

std::optional<std::string_view> select_death_sound(std::span<const std::string> names, rng::SimRng& generator) {
  if (names.empty()) return std::nullopt;
  // A list of one name still costs a draw, so the generator advances once for each non-empty list.
  // With three names a draw of 7 picks index 1. The result is a view into `names` and must not
  // outlive those strings.
  const std::uint32_t draw = generator.next_u32();
  return names[draw % static_cast<std::uint32_t>(names.size())];
}

std::optional<DeathWeaponPayload> death_weapon_payload_of(const rules::weapon_type::WeaponType& weapon,
                                                          intern::StringInterner& interner,
                                                          util::native_x87::NativeF32Bits multiplier) {
  const auto factor = X87Chop53::load_f32(multiplier.bits());
  if (!factor) return std::nullopt;
  // The product is cut toward zero: damage 75 at 0.5 is 37.5 and becomes 37, and -75 becomes -37.
  const auto scaled = X87Chop53::ftol_i64(X87Chop53::mul(X87Chop53::load_i32(weapon.damage), *factor));
  // The conversion goes to 64 bits first so that an oversized product can be seen and refused here
  // instead of wrapping in the cast below.
  if (!scaled || *scaled < INT32_MIN || *scaled > INT32_MAX) return std::nullopt;
  if (!weapon.warhead || weapon.warhead->empty()) return std::nullopt;
  DeathWeaponPayload payload;
  payload.weapon = &weapon;
  payload.damage = static_cast<std::int32_t>(*scaled);
  payload.warhead = intern_upper(interner, *weapon.warhead);
  // Unlike the warhead, a projectile is optional: without one the payload is still built, with the
  // empty name interned.
  payload.projectile = intern_upper(interner, weapon.projectile.value_or(std::string()));
  return payload;
}

std::optional<DeathDetonation> death_weapon_detonation(world::Simulation& world, const rules::ruleset::RuleSet& rules,
                                                       std::uint64_t dying,
                                                       const rules::weapon_type::WeaponType* module_weapon) {
  const entity_store::GameEntity* e = world.substrate.store.get(dying);
  if (e == nullptr) return std::nullopt;
  const auto* type = rules.object(world.interner.name(e->type_ref));
  if (type == nullptr) return std::nullopt;
  std::optional<DeathWeaponPayload> payload;
  const auto multiplier = type->combat.death_weapon_damage_modifier;
  if (module_weapon != nullptr) {
    // The module's weapon is final: if it yields no payload, the type's own weapons are not tried.
    payload = death_weapon_payload_of(*module_weapon, world.interner, multiplier);
  } else {
    const rules::weapon_type::WeaponType* own = type->death_weapon ? rules.weapon(*type->death_weapon) : nullptr;
    // Reached both when the type names no death weapon and when the rules do not know the name it
    // gives.
    if (own == nullptr) own = primary_weapon(rules, *type, *e);
    if (own != nullptr) {
      // A weapon found here also ends the search, so one without a warhead gives no detonation and
      // does not lead on to the rules' default.
      payload = death_weapon_payload_of(*own, world.interner, multiplier);
    } else if (const auto& name = rules.combat_damage.death_weapon) {
      const auto* fallback = rules.weapon(*name);
      if (fallback != nullptr && fallback->warhead && !fallback->warhead->empty()) {
        // The default weapon keeps its plain damage; the type's modifier is applied only to the
        // module's and the object's own weapons.
        payload = DeathWeaponPayload{fallback, fallback->damage, intern_upper(world.interner, *fallback->warhead),
                                     intern_upper(world.interner, fallback->projectile.value_or(std::string()))};
      }
    }
  }
  if (!payload) return std::nullopt;
  e = world.substrate.store.get(dying);
  // A cell is 256 leptons wide, so cell 10 with a sub-position of 128 gives 2688.
  std::int32_t x = e->position.rx * 256 + e->position.sub_x.whole();
  std::int32_t y = e->position.ry * 256 + e->position.sub_y.whole();
  if (e->category == entity_store::EntityCategory::Structure) {
    // Moves from the middle of the origin cell to the middle of the foundation, half a cell for
    // each cell beyond the first: 3x2 adds 256 and 128, 1x1 adds nothing.
    const auto [width, height] = rules::foundation::dimensions(type->projected.foundation);
    x = x + width * 128 - 128;
    y = y + height * 128 - 128;
  }
  // The height is worked out from the object's stored position; the shift to a building's centre
  // above does not enter into it.
  const movement::ground_pose::PoseFacts facts{
      .position = e->position, .on_bridge = e->on_bridge.value, .category = e->category};
  DeathDetonation detonation;
  detonation.projectile = payload->projectile;
  detonation.damage = payload->damage;
  detonation.warhead = payload->warhead;
  detonation.bright = payload->weapon->bright;
  // The dying object stands as source, owner and target at once. Name, count, speed factor and
  // kind are left at the defaults of the struct.
  detonation.source = dying;
  detonation.owner_object = dying;
  detonation.target = dying;
  detonation.x = x;
  detonation.y = y;
  detonation.z = movement::ground_pose::object_world_z_leptons(facts, world.resolved_terrain_grid());
  return detonation;
}

std::optional<death_effects::UnitLostEvent> death_announcement_event(const rules::object_type::ObjectType& type,
                                                                     intern::InternedId type_id,
                                                                     std::uint8_t removal_kind, std::uint16_t cell_x,
                                                                     std::uint16_t cell_y, intern::InternedId owner,
                                                                     bool announce) {
  if (removal_kind == 2 || type.building_services.spawned) return std::nullopt;
  death_effects::UnitLostEvent event{.announcement = std::nullopt,
                                     .announcement_flag = 0,
                                     .owner = owner,
                                     .type = type_id,
                                     .cell_x = cell_x,
                                     .cell_y = cell_y};
  // This return comes before the score test, so without `announce` even a DontScore or
  // Insignificant type gives an event.
  if (!announce) return event;
  if (type.ownership.dont_score || type.building_services.insignificant) return std::nullopt;
  const auto& own = type.techno_combat().residual.unit_lost_eva;
  // An empty message in the rules counts as unset and gets the default.
  event.announcement = own && !own->empty() ? *own : std::string(kDefaultUnitLost);
  event.announcement_flag = 1;
  return event;
}

}  // namespace sim::combat::techno_death
