/*
 * Connects the attach-effect operations to the world and the rules. Settings are looked up by
 * interned name and converted by effect_settings; WorldAttachEffects adds the frame and the state
 * of single objects. Effects enter through detonate, which wraps the caller's host in a
 * WorldDetonation for the area, alliance and armour questions, and they are then counted down by
 * update, called per object. Both change entities through the world's store.
 */
#include "sim/match/world_attach_effects.h"

#include <algorithm>

#include "rules/object_type.h"
#include "rules/ruleset/rule_set.h"
#include "rules/warhead_type.h"
#include "sim/combat/onyx_cell_spread.h"
#include "sim/intern/rule_set_types.h"
#include "sim/superweapon/invulnerability.h"
#include "sim/world/simulation.h"
#include "sim/world/world_reads.h"
#include "sim/world_movers/chrono_warp.h"

namespace sim::match::world_attach_effects {

using game_entity::GameEntity;
using util::native_x87::NativeF64Bits;

// The cast keeps the bits of a negative duration, so -1 becomes 4294967295 rather than 0. The
// visual combat path is computed by a call on the read rules; the other values are copied.
rules::attach_effect::AttachEffectRules effect_settings(const rules::onyx_warhead::AttachEffectRules& read) {
  return rules::attach_effect::AttachEffectRules{
      .duration = static_cast<std::uint32_t>(read.duration),
      .cumulative = read.cumulative,
      .animation = read.animation,
      .anim_reset_on_reapply = read.anim_reset_on_reapply,
      .visual_combat_path = read.visual_combat_path(),
      .penetrates_iron_curtain = read.penetrates_iron_curtain,
      .force_decloak = read.force_decloak,
      .discard_on_entry = read.discard_on_entry,
      .firepower_multiplier = read.firepower,
      .armor_multiplier = read.armor,
      .rof_multiplier = read.rof,
      .speed_multiplier = read.speed,
      .cloakable = read.cloakable,
      .delay = read.delay,
      .initial_delay = read.initial_delay,
  };
}

std::optional<rules::attach_effect::AttachEffectRules> WorldAttachEffectSettings::warhead_effect(
    intern::InternedId warhead) const {
  // The issued check comes first because the rules are searched by the name behind the id, and an
  // id the interner never gave out has none.
  if (!world_.interner.issued(warhead)) return std::nullopt;
  const rules::warhead_type::WarheadType* type = rules_.warhead(world_.interner.name(warhead));
  if (type == nullptr || type->onyx_combat() == nullptr) return std::nullopt;
  return effect_settings(type->onyx_combat()->attach_effect);
}

// The category is part of the lookup, so a type of the same name in another category does not
// answer.
std::optional<rules::attach_effect::AttachEffectRules> WorldAttachEffectSettings::self_effect(
    rules::object_type::ObjectCategory category, intern::InternedId type) const {
  const rules::object_type::ObjectType* object =
      intern::rule_set_types::object_named_in_category(world_.interner, rules_, type, category);
  if (object == nullptr || !object->self_attach_effect()) return std::nullopt;
  return effect_settings(*object->self_attach_effect());
}

std::int32_t WorldAttachEffects::frame() const { return world::world_reads::frame_of(world_); }

// Compares the entity's record with the current frame, so the answer can change between frames
// without the record being written.
bool WorldAttachEffects::invulnerable_with_time_left(const GameEntity& entity) const {
  return superweapon::invulnerability::is_invulnerable(entity.invulnerability, frame());
}

// The passenger role is dereferenced, so the entity must have one.
bool WorldAttachEffects::held_still(const GameEntity& entity) const {
  return entity.passenger_role->is_inside_transport() || world::chrono_warp::chrono_warp_latch(entity);
}

// The pair is the stage count first, then the speed. The rules' general stage count is handed in
// as the fallback for a type without its own.
std::optional<std::pair<std::uint32_t, std::int32_t>> WorldAttachEffects::cloak_timing(const GameEntity& entity) const {
  const rules::object_type::ObjectType* type = world::world_reads::object_type_of(world_, rules_, entity);
  if (type == nullptr) return std::nullopt;
  return std::pair{static_cast<std::uint32_t>(type->cloaking_stages(rules_.general.cloaking_stages)),
                   type->behaviour.cloaking_speed};
}

std::vector<std::uint64_t> WorldDetonation::cell_spread_items(const game_entity::attach_effect::WorldSpot& centre,
                                                              NativeF64Bits spread) const {
  return combat::onyx_cell_spread::onyx_cell_spread_items(world_, rules_, {centre.x, centre.y, centre.z}, spread);
}

bool WorldDetonation::type_resolves(const GameEntity& entity) const {
  return world::world_reads::type_named(world_, rules_, entity) != nullptr;
}

bool WorldDetonation::allied(intern::InternedId a, intern::InternedId b) const {
  return world_.house_alliances.is_allied(world_.interner, a, b);
}

// The type is found by name as in type_resolves, so the two agree on which entities have one.
// All-zero bits are the double 0.0, meaning no effect against that armour.
NativeF64Bits WorldDetonation::verses(const GameEntity& entity) const {
  const rules::object_type::ObjectType* type = world::world_reads::type_named(world_, rules_, entity);
  if (type == nullptr) return NativeF64Bits::from_bits(0);
  return warhead_.interaction(type->armor_id()).multiplier;
}

intern::InternedId WorldDetonation::intern_name(std::string_view name) { return world_.interner.intern(name); }

// Ends early for a warhead without Onyx rules or with a duration of exactly 0; a negative duration
// goes on. The height level uses whole-number division: z = 250 gives level 2, any z at or below 0
// gives 0, and z from 26520 upwards gives 255. The clamp must precede the narrowing, or level 256
// would wrap to 0.
void detonate(world::Simulation& world, const rules::ruleset::RuleSet& rules,
              const rules::warhead_type::WarheadType& warhead, const combat::onyx_attach_effects::Impact& at,
              std::optional<intern::InternedId> firer_house, game_entity::attach_effect::AttachEffectHost& effects) {
  const rules::onyx_warhead::OnyxWarheadRules* onyx = warhead.onyx_combat();
  if (onyx == nullptr || onyx->attach_effect.duration == 0) return;
  // The spawner's height level: floor(z / 104) held to 0..255.
  const auto level = static_cast<std::uint8_t>(at.z <= 0 ? 0 : std::min(at.z / 104, 255));
  const game_entity::attach_effect::Detonation detonation{
      .warhead = warhead.name,
      .onyx = onyx,
      .cell_spread = warhead.cell_spread,
      .affects_allies = warhead.affects_allies,
      .centre = {.x = at.x, .y = at.y, .z = at.z, .height_level = level},
      .source_house = firer_house,
  };
  // The host lives only for this call and borrows everything it holds, so it must not be kept by
  // the code it is passed to.
  WorldDetonation host(world, rules, warhead, effects);
  game_entity::attach_effect::apply_onyx_attach_effect_detonation(world.substrate.store, detonation, host);
}

void update(world::Simulation& world, std::uint64_t id, game_entity::attach_effect::AttachEffectHost& effects) {
  // The tests run on a read-only lookup; the mutable one is taken only once there is something to
  // count.
  const GameEntity* found = world.substrate.store.get(id);
  // The null test has to stay first, since the other two read the entity.
  if (found == nullptr || found->in_limbo() || effects.held_still(*found)) return;
  const auto& attached = found->seldom->onyx->attach_effects;
  // A pending self effect has no entry yet, so an empty list alone is not enough to skip the
  // object; doing so would keep that effect from ever starting here.
  if (attached.entries.empty() &&
      attached.self_effect.kind != game_entity::attach_effect::SelfEffectState::Kind::Pending) {
    return;
  }
  // The id was found above and nothing in between removes it, so the result is dereferenced
  // directly.
  game_entity::attach_effect::update_onyx_attach_effects(*world.substrate.store.get_mut(id), effects);
}

}  // namespace sim::match::world_attach_effects
