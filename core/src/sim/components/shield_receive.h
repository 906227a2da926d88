#pragma once

// The shield's side of a hit: before the combat layer damages an object, its
// shield takes what it absorbs, passes the rest through, breaks, heals on a
// negative hit and restarts its timers in combat. Works on a copy of the
// shield state and writes it back once.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rules/helios_shields.h"
#include "sim/components/shield.h"
#include "sim/entity_store/entity_store.h"
#include "sim/intern/intern.h"
#include "util/native_x87.h"

namespace sim::shield_receive {

using util::native_x87::NativeF64Bits;

// The hit: its target, warhead, attacker and attacking house, the distance
// from the detonation, and whether it bypasses shields.
struct DamageArgs {
  std::uint64_t object = 0;
  intern::InternedId warhead;
  std::optional<std::uint64_t> attacker;
  std::optional<intern::InternedId> house;
  std::int32_t distance = 0;
  bool bypass_shields = false;
};

// The warhead's keys that shields read.
struct ShieldWarhead {
  std::optional<NativeF64Bits> absorb_percent;
  std::optional<NativeF64Bits> pass_percent;
  // Shield type names, compared ASCII case-insensitively; empty admits all.
  std::vector<std::string> affect_types;
  std::vector<std::string> penetrate_types;
  bool penetrate = false;
  std::optional<std::int32_t> received_damage_minimum;
  std::optional<std::int32_t> received_damage_maximum;
  NativeF64Bits min_multiplier = rules::helios_shields::ShieldType::kOne;
  NativeF64Bits max_multiplier = rules::helios_shields::ShieldType::kOne;
  bool temporal = false;
  bool psychedelic = false;
  std::optional<bool> affects_owner;
  bool affects_allies = true;
  bool affects_enemies = true;
  bool affects_neutral = true;
};

// The object's techno type as shields read it.
struct ShieldTechno {
  std::string name;
  std::int32_t armor = 0;
  bool immune = false;
  bool type_immune = false;
};

// The country, extension and veteran armour multipliers of the object.
struct ReceiverDivisors {
  NativeF64Bits country = rules::helios_shields::ShieldType::kOne;
  NativeF64Bits extension = rules::helios_shields::ShieldType::kOne;
  NativeF64Bits veteran = rules::helios_shields::ShieldType::kOne;
};

// The world as the hit sees it. Lookups answer none for what the rules in
// force lack; no call changes the store.
class ShieldReceiveHost {
 public:
  virtual ~ShieldReceiveHost() = default;
  virtual std::optional<ShieldWarhead> warhead(intern::InternedId warhead) const = 0;
  virtual std::optional<ShieldTechno> techno_type(const game_entity::GameEntity& entity) const = 0;
  virtual const rules::helios_shields::ShieldType* shield_type(std::string_view name) const = 0;
  // The general `ShieldApplyArmorMult`.
  virtual bool general_apply_armor_mult() const = 0;
  // An iron curtain or force shield with time left this frame.
  virtual bool invulnerable_with_time_left(const game_entity::GameEntity& entity) const = 0;
  // A passive house of a multiplayer game.
  virtual bool passive_house(intern::InternedId house) const = 0;
  // The alliance matrix's answer for two different houses.
  virtual bool allied(intern::InternedId a, intern::InternedId b) const = 0;
  // The warhead's verses multiplier against an armour.
  virtual NativeF64Bits verses(intern::InternedId warhead, std::int32_t armor) const = 0;
  // The armour index of a shield type's armour name (the armour catalog's lookup).
  virtual std::int32_t armor_index(std::string_view armor) const = 0;
  // The combat layer's damage kernel for a positive damage at `distance`
  // with `verses` (the warhead's spread, falloff and the rules' maximum are
  // the host's).
  virtual std::int32_t warhead_damage(intern::InternedId warhead, std::int32_t damage, NativeF64Bits verses,
                                      std::int32_t distance) const = 0;
};

// Status of a hit.
inline constexpr std::uint8_t kShieldDamaged = 1;
inline constexpr std::uint8_t kShieldHandled = 0;
inline constexpr std::uint8_t kNotHandled = 2;

struct Received {
  std::int32_t damage = 0;
  std::uint8_t status = kNotHandled;
  friend bool operator==(const Received&, const Received&) = default;
};

// Whether a warhead may hit a house: always without a source house; never a
// passive multiplayer house unless it affects neutrals; its own house by
// `AffectsOwner` when set, else `AffectsAllies`; allies by `AffectsAllies`;
// others by `AffectsEnemies`.
bool can_target_house(const ShieldWarhead& warhead, std::optional<intern::InternedId> source, intern::InternedId target,
                      const ShieldReceiveHost& host);

// The product of the three multipliers, stored as a double.
NativeF64Bits divisor_multiplier(const ReceiverDivisors& divisors);

// The damage the object takes and the status; `frame` is the current frame.
Received pre_receive_damage(entity_store::EntityStore& store, const ShieldReceiveHost& host, std::int32_t frame,
                            const DamageArgs& args, std::int32_t damage, const ReceiverDivisors& divisors);

}  // namespace sim::shield_receive
