#pragma once

// What the attached effects read of the world: their settings from the
// rules' warheads and types, the frame, the invulnerability records, the
// chrono warp's latch and the transports, the types' cloak timing; and for a
// detonation the Onyx cell spread, the types, the alliances and the
// warhead's verses. The effect animations are left to the answer that
// derives from WorldAttachEffects.

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "sim/combat/onyx_attach_effects.h"
#include "sim/game_entity/attach_effect_receiver.h"

namespace rules::ruleset {
class RuleSet;
}
namespace rules::warhead_type {
struct WarheadType;
}
namespace sim::world {
class Simulation;
}

namespace sim::match::world_attach_effects {

// The settings of an effect as the rules read them, field for field; a
// duration read below 0 is kept as its 32-bit pattern.
rules::attach_effect::AttachEffectRules effect_settings(const rules::onyx_warhead::AttachEffectRules& read);

// A warhead's Onyx attach effect and a type's self attach effect, found by
// the interned name; none where the rules lack the warhead, the type or the
// effect.
class WorldAttachEffectSettings final : public game_entity::attach_effect::SettingsSource {
 public:
  WorldAttachEffectSettings(const world::Simulation& world, const rules::ruleset::RuleSet& rules)
      : world_(world), rules_(rules) {}
  std::optional<rules::attach_effect::AttachEffectRules> warhead_effect(intern::InternedId warhead) const override;
  std::optional<rules::attach_effect::AttachEffectRules> self_effect(rules::object_type::ObjectCategory category,
                                                                     intern::InternedId type) const override;

 private:
  const world::Simulation& world_;
  const rules::ruleset::RuleSet& rules_;
};

// The effect operations' world reads; borrows the world and the rules.
class WorldAttachEffects : public game_entity::attach_effect::AttachEffectHost {
 public:
  WorldAttachEffects(const world::Simulation& world, const rules::ruleset::RuleSet& rules)
      : world_(world), rules_(rules), settings_(world, rules) {}

  std::optional<rules::attach_effect::AttachEffectRules> warhead_effect(intern::InternedId warhead) const override {
    return settings_.warhead_effect(warhead);
  }
  std::optional<rules::attach_effect::AttachEffectRules> self_effect(rules::object_type::ObjectCategory category,
                                                                     intern::InternedId type) const override {
    return settings_.self_effect(category, type);
  }
  std::int32_t frame() const override;
  bool invulnerable_with_time_left(const game_entity::GameEntity& entity) const override;
  // A latched chrono warp, or a seat inside a transport.
  bool held_still(const game_entity::GameEntity& entity) const override;
  // The type in its category: its stages (the general value when it sets
  // none) and its CloakingSpeed.
  std::optional<std::pair<std::uint32_t, std::int32_t>> cloak_timing(
      const game_entity::GameEntity& entity) const override;

 private:
  const world::Simulation& world_;
  const rules::ruleset::RuleSet& rules_;
  WorldAttachEffectSettings settings_;
};

// One detonation of the warhead: the effect operations are the given host's,
// the rest is read from the world.
class WorldDetonation final : public game_entity::attach_effect::DetonationHost {
 public:
  WorldDetonation(world::Simulation& world, const rules::ruleset::RuleSet& rules,
                  const rules::warhead_type::WarheadType& warhead,
                  game_entity::attach_effect::AttachEffectHost& effects)
      : world_(world), rules_(rules), warhead_(warhead), effects_(effects) {}

  std::optional<rules::attach_effect::AttachEffectRules> warhead_effect(intern::InternedId warhead) const override {
    return effects_.warhead_effect(warhead);
  }
  std::optional<rules::attach_effect::AttachEffectRules> self_effect(rules::object_type::ObjectCategory category,
                                                                     intern::InternedId type) const override {
    return effects_.self_effect(category, type);
  }
  std::int32_t frame() const override { return effects_.frame(); }
  bool invulnerable_with_time_left(const game_entity::GameEntity& entity) const override {
    return effects_.invulnerable_with_time_left(entity);
  }
  bool held_still(const game_entity::GameEntity& entity) const override { return effects_.held_still(entity); }
  std::optional<std::uint64_t> spawn_effect_anim(const game_entity::GameEntity& entity, std::string_view name,
                                                 const game_entity::attach_effect::WorldSpot& spot,
                                                 std::optional<intern::InternedId> house) override {
    return effects_.spawn_effect_anim(entity, name, spot, house);
  }
  void destroy_anim(std::uint64_t id) override { effects_.destroy_anim(id); }
  std::optional<std::pair<std::uint32_t, std::int32_t>> cloak_timing(
      const game_entity::GameEntity& entity) const override {
    return effects_.cloak_timing(entity);
  }

  // The Onyx cell spread around the centre's point.
  std::vector<std::uint64_t> cell_spread_items(const game_entity::attach_effect::WorldSpot& centre,
                                               util::native_x87::NativeF64Bits spread) const override;
  // By the type's name in any category.
  bool type_resolves(const game_entity::GameEntity& entity) const override;
  bool allied(intern::InternedId a, intern::InternedId b) const override;
  // The warhead against the type's armour; 0 for a type that does not
  // resolve.
  util::native_x87::NativeF64Bits verses(const game_entity::GameEntity& entity) const override;
  intern::InternedId intern_name(std::string_view name) override;

 private:
  world::Simulation& world_;
  const rules::ruleset::RuleSet& rules_;
  const rules::warhead_type::WarheadType& warhead_;
  game_entity::attach_effect::AttachEffectHost& effects_;
};

// The warhead's detonation in the world: the effect attaches, through
// `effects`, to every live techno the warhead's cell spread reaches around the
// point that its house filter admits and whose armour it touches.
void detonate(world::Simulation& world, const rules::ruleset::RuleSet& rules,
              const rules::warhead_type::WarheadType& warhead, const combat::onyx_attach_effects::Impact& at,
              std::optional<intern::InternedId> firer_house, game_entity::attach_effect::AttachEffectHost& effects);

// One frame of the stored object's effects through `effects`. An object out
// of reach of the count-down (absent, in limbo, held still) or with nothing
// to count (no entries and its own effect settled) is not touched.
void update(world::Simulation& world, std::uint64_t id, game_entity::attach_effect::AttachEffectHost& effects);

}  // namespace sim::match::world_attach_effects
