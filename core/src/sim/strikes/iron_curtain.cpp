/*
 * Applies the iron curtain to one object, choosing by category between a kill and a spell of
 * invulnerability. Kills are only described here and handed to the neighbours, as is the release
 * of a parasite, while the invulnerability is written straight into the entity. The duration
 * passes through the type's Onyx modifier on the way, so both the type and the Onyx flag affect
 * how long it lasts.
 */
#include "sim/strikes/iron_curtain.h"

#include "rules/object_type.h"
#include "rules/ruleset/rule_set.h"
#include "sim/game_entity/game_entity.h"
#include "sim/superweapon/invulnerability.h"
#include "sim/world/simulation.h"
#include "sim/world/world_reads.h"
#include "util/native_x87.h"

namespace sim::superweapon::iron_curtain {

namespace {

using map::entities::EntityCategory;
using util::native_x87::X87Chop53;

// The suppression a curtained victim's parasite is released with.
constexpr std::int32_t kParasiteRelease = 50;

// The kill of the object with its type's full strength; none when the
// object, its type or the rules' C4 warhead is gone.
std::optional<CurtainKill> strength_kill(world::Simulation& world, const rules::ruleset::RuleSet& rules,
                                         std::uint64_t id, std::optional<intern::InternedId> house, bool closing) {
  const auto* type = world::world_reads::type_of(world, rules, id);
  const auto* warhead = rules.type_references.pointer("C4Warhead");
  // The rules' entry may be present yet hold no name, so both levels are tested before the name is
  // interned.
  if (type == nullptr || warhead == nullptr || !*warhead) return std::nullopt;
  return CurtainKill{.object = id,
                     .damage = type->role.strength,
                     .warhead = world.interner.intern(**warhead),
                     .house = house,
                     .closing = closing};
}

}  // namespace

std::int32_t onyx_curtain_duration(const rules::object_type::ObjectType* type, std::int32_t duration, bool force_shield,
                                   bool onyx) {
  if (type == nullptr || !onyx) return duration;
  const auto modifier = X87Chop53::load_f64(type->onyx_curtain_modifiers()[force_shield ? 1 : 0].bits());
  // A non-finite modifier gives no time.
  if (!modifier) return 0;
  // The product is cut towards zero, not rounded: 5 frames with a modifier of 0.5 give 2.5 and so
  // 2 frames.
  return X87Chop53::ftol_i32_low_masked(X87Chop53::mul(X87Chop53::load_i32(duration), *modifier));
}

void techno_iron_curtain(game_entity::GameEntity& entity, const rules::object_type::ObjectType* type, std::int32_t now,
                         std::int32_t duration, bool force_shield, bool onyx) {
  const std::int32_t frames = onyx_curtain_duration(type, duration, force_shield, onyx);
  if (entity.category == EntityCategory::Structure) entity.building.write().pending_c4_detonation = {};
  // The whole state is replaced and times do not add up: a curtain of 200 frames put on an object
  // with 500 left ends after 200. The tint starts over at stage 0 with its timer stopped.
  entity.invulnerability = invulnerability::InvulnerabilityState{
      .timer = timer::CdTimer::started(now, frames),
      .kind = force_shield ? invulnerability::InvulnKind::ForceShield : invulnerability::InvulnKind::IronCurtain,
      .tint_stage = 0,
      .tint_timer = timer::CdTimer{timer::CdTimer::kStopped, 0},
  };
}

void curtain_object(world::Simulation& world, const rules::ruleset::RuleSet& rules, std::int32_t now, std::uint64_t id,
                    EntityCategory category, bool credit, std::optional<intern::InternedId> house,
                    std::int32_t duration, CurtainNeighbours& neighbours) {
  const bool onyx = rules.onyx_plays;
  switch (category) {
    case EntityCategory::Infantry:
      // The house is passed on only with credit set; otherwise the kill belongs to nobody. If no
      // kill can be built, the infantryman is left as it was.
      if (auto kill = strength_kill(world, rules, id, credit ? house : std::nullopt, true)) {
        neighbours.kill(world, *kill);
      }
      return;
    case EntityCategory::Structure:
      if (auto* object = world.substrate.store.get_mut(id)) {
        // A structure whose type does not resolve is still curtained, for the unscaled duration,
        // unlike the units and aircraft below.
        techno_iron_curtain(*object, world::world_reads::type_of(world, rules, id), now, duration, false, onyx);
      }
      return;
    case EntityCategory::Unit:
    case EntityCategory::Aircraft:
      break;
  }
  const auto* type = world::world_reads::type_of(world, rules, id);
  if (type == nullptr) return;
  if (type->role.organic) {
    if (auto kill = strength_kill(world, rules, id, std::nullopt, false)) neighbours.kill(world, *kill);
    return;
  }
  const auto* object = world.substrate.store.get(id);
  if (object == nullptr) return;
  if (const auto eater = object->parasite.eater) neighbours.force_release(world, *eater, now, kParasiteRelease);
  // The release gets the world to change, so the pointer read before it may no longer hold. The
  // object is fetched again and may be gone by now.
  auto* curtained = world.substrate.store.get_mut(id);
  if (curtained == nullptr) return;
  // A timer started with 0 frames has no time left to run, which ends the paralysis at once.
  curtained->parasite.paralysis = timer::CdTimer::started(now, 0);
  techno_iron_curtain(*curtained, type, now, duration, false, onyx);
}

}  // namespace sim::superweapon::iron_curtain
