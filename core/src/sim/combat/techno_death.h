#pragma once

// The side effects of one object's death, selected and built without
// changing the dying object: its death sound, its death weapon's
// detonation and its loss announcement.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "sim/combat/death_effects.h"
#include "sim/intern/intern.h"
#include "util/native_x87.h"

namespace rules::ruleset {
class RuleSet;
}
namespace rules::object_type {
struct ObjectType;
}
namespace rules::weapon_type {
struct WeaponType;
}
namespace sim::rng {
class SimRng;
}
namespace sim::world {
class Simulation;
}

namespace sim::combat::techno_death {

// One draw of the generator picks a name, by the draw modulo the count; an
// empty list draws nothing.
std::optional<std::string_view> select_death_sound(std::span<const std::string> names, rng::SimRng& generator);

struct DeathWeaponPayload {
  const rules::weapon_type::WeaponType* weapon = nullptr;
  std::int32_t damage = 0;
  intern::InternedId warhead{};
  intern::InternedId projectile{};
  friend bool operator==(const DeathWeaponPayload&, const DeathWeaponPayload&) = default;
};

// The weapon's damage times the multiplier (53-bit x87, truncated); none
// when the product leaves the 32-bit range or the weapon names no warhead.
// The warhead and projectile names are interned in upper case.
std::optional<DeathWeaponPayload> death_weapon_payload_of(const rules::weapon_type::WeaponType& weapon,
                                                          intern::StringInterner& interner,
                                                          util::native_x87::NativeF32Bits multiplier);

// The detonation of a death weapon, kind 4.
struct DeathDetonation {
  std::optional<intern::InternedId> name{};
  std::int32_t count = 1;
  intern::InternedId projectile{};
  std::int32_t damage = 0;
  intern::InternedId warhead{};
  std::int32_t speed_factor = 256;
  bool bright = false;
  std::uint64_t source = 0;
  std::uint64_t owner_object = 0;
  std::uint64_t target = 0;
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t z = 0;
  std::uint8_t kind = 4;
  friend bool operator==(const DeathDetonation&, const DeathDetonation&) = default;
};

// The dying object's death weapon: the module's choice when given, else its
// type's DeathWeapon, else its primary weapon, else the rules' default; at
// the object's point (a building's at its foundation's centre). None when
// the object or its type is missing or the chosen weapon gives no payload.
std::optional<DeathDetonation> death_weapon_detonation(world::Simulation& world, const rules::ruleset::RuleSet& rules,
                                                       std::uint64_t dying,
                                                       const rules::weapon_type::WeaponType* module_weapon);

// Removal kind 2 (a quiet removal) and Spawned types announce nothing.
// Without `announce`, an event without a message; with it, none for
// DontScore or Insignificant types, else the type's own loss message or
// "EVA_UnitLost".
std::optional<death_effects::UnitLostEvent> death_announcement_event(const rules::object_type::ObjectType& type,
                                                                     intern::InternedId type_id,
                                                                     std::uint8_t removal_kind, std::uint16_t cell_x,
                                                                     std::uint16_t cell_y, intern::InternedId owner,
                                                                     bool announce);

inline constexpr std::string_view kDefaultUnitLost = "EVA_UnitLost";

}  // namespace sim::combat::techno_death
