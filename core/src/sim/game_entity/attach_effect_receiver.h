#pragma once

// The operations that attach, count down, hide, re-show and remove an
// entity's attached effects, and the weapon range they adjust.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "rules/onyx_warhead.h"

#include "sim/entity_store/entity_store.h"
#include "sim/game_entity/attach_effect.h"
#include "sim/game_entity/game_entity.h"

namespace sim::game_entity::attach_effect {

// A spot in the world, in leptons, with the height level an animation
// spawner takes (floor(z / 104) clamped to 0..255).
struct WorldSpot {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t z = 0;
  std::uint8_t height_level = 0;
  friend bool operator==(const WorldSpot&, const WorldSpot&) = default;
};

// The entity's world coordinate: cell × 256 + lepton offset, and the exact
// height or the height level × 104.
WorldSpot entity_world_spot(const GameEntity& entity);

// The world as these operations see it. Calls never touch the entity they
// are given, so the operations may keep it across them.
class AttachEffectHost : public SettingsSource {
 public:
  virtual std::int32_t frame() const = 0;
  // An iron curtain or force shield whose timer has time left this frame.
  virtual bool invulnerable_with_time_left(const GameEntity& entity) const = 0;
  // Held by a chrono warp or carried inside a transport.
  virtual bool held_still(const GameEntity& entity) const = 0;
  // Spawns a looping animation of the named type at the spot, owned by the
  // entity, its owner house the given one when there is one; none when the
  // spawn fails.
  virtual std::optional<std::uint64_t> spawn_effect_anim(const GameEntity& entity, std::string_view name,
                                                         const WorldSpot& spot,
                                                         std::optional<intern::InternedId> house) = 0;
  virtual void destroy_anim(std::uint64_t id) = 0;
  // The entity type's cloaking stages and `CloakingSpeed`; none when the
  // type is unknown.
  virtual std::optional<std::pair<std::uint32_t, std::int32_t>> cloak_timing(const GameEntity& entity) const = 0;
};

// Attaches or refreshes one effect; true when it attached.
bool attach_onyx_effect(GameEntity& entity, const EffectOrigin& origin, std::int32_t remaining,
                        std::optional<intern::InternedId> source_house, AttachEffectHost& host);
// One frame of counting down, hiding and self effect.
void update_onyx_attach_effects(GameEntity& entity, AttachEffectHost& host);
void limbo_onyx_attach_effects(GameEntity& entity, AttachEffectHost& host);
void destroy_onyx_attach_effects(GameEntity& entity, AttachEffectHost& host);
// (Re)creates the animation of one entry.
void create_attached_effect_anim(GameEntity& entity, std::size_t index, AttachEffectHost& host);
// The entity's type is about to change from `previous_type`.
void reset_self_attach_effect_for_type_change(GameEntity& entity, intern::InternedId previous_type,
                                              AttachEffectHost& host);

// What a warhead's detonation reads of the world besides the effect
// operations.
class DetonationHost : public AttachEffectHost {
 public:
  // The ids of the technos the cell spread reaches around the centre, in
  // the search's order.
  virtual std::vector<std::uint64_t> cell_spread_items(const WorldSpot& centre,
                                                       util::native_x87::NativeF64Bits spread) const = 0;
  // The entity's type resolves to an object type.
  virtual bool type_resolves(const GameEntity& entity) const = 0;
  // The alliance between two different houses.
  virtual bool allied(intern::InternedId a, intern::InternedId b) const = 0;
  // The warhead's verses multiplier against the entity type's armour.
  virtual util::native_x87::NativeF64Bits verses(const GameEntity& entity) const = 0;
  virtual intern::InternedId intern_name(std::string_view name) = 0;
};

// One detonating warhead: its name, its extension rules (none without
// them), its `CellSpread` and `AffectsAllies`, the point and the firing
// house.
struct Detonation {
  std::string_view warhead;
  const rules::onyx_warhead::OnyxWarheadRules* onyx = nullptr;
  util::native_x87::NativeF64Bits cell_spread{};
  bool affects_allies = true;
  WorldSpot centre;
  std::optional<intern::InternedId> source_house;
};

// Attaches the warhead's effect to every live entity in its cell spread that
// its house filter admits and whose armour it can touch.
void apply_onyx_attach_effect_detonation(entity_store::EntityStore& store, const Detonation& detonation,
                                         DetonationHost& host);

// The weapon range after range upgrades; −512 stays as it is.
std::int32_t range_with_attach_effects(const GameEntity& entity, std::int32_t range);

// After a restore: the first entity in slot order with an attachment the
// rules in force do not hold, or, skipping those whose deletion is pending,
// whose stored attached statistics do not follow from its effects and those
// rules, with the message that says which. A restore that passes leaves no
// attachment for the running match's recomputation to miss.
std::optional<std::pair<std::uint64_t, std::string>> validate_attached_stats_after_restore(
    const entity_store::EntityStore& store, const std::function<bool(std::uint64_t)>& deletion_pending,
    const SettingsSource& source);

}  // namespace sim::game_entity::attach_effect
