#pragma once

// The weapon vocabulary: which weapon an object has at a weapon index, and
// which index it uses against a target. Pure queries on the rules; nothing
// changes state and nothing allocates.

#include <cstdint>
#include <optional>
#include <string_view>

#include "rules/ruleset/handles.h"
#include "rules/weapon_offsets.h"

namespace rules::object_type {
struct ObjectType;
}
namespace rules::ruleset {
class RuleSet;
}
namespace rules::weapon_type {
struct WeaponType;
}
namespace rules::warhead_type {
struct WarheadType;
}
namespace rules::projectile_type {
struct ProjectileType;
}

namespace sim::combat::combat_weapon {

// The anti-air weapon a garrisoned battle bunker borrows.
inline constexpr std::int32_t kBunkerAirIndex = 2147483647;

enum class WeaponSlot : std::uint8_t { Primary = 0, Secondary = 1, BunkerAir = 2 };

constexpr WeaponSlot slot_of_index(std::int32_t index) {
  if (index == kBunkerAirIndex) return WeaponSlot::BunkerAir;
  return index == 1 ? WeaponSlot::Secondary : WeaponSlot::Primary;
}
// 0 primary, 1 secondary, 3 bunker air.
constexpr std::uint8_t slot_byte(std::int32_t index) {
  if (index == kBunkerAirIndex) return 3;
  return index == 1 ? 1 : 0;
}

// A weapon type and where it came from. Resolved through its handle while
// the rule set's serial is the one it was made in, else by name.
struct WeaponRecord {
  // 1: the handle is valid in the rules of `rules_serial`; 0: by name.
  std::int32_t handle_kind = 0;
  std::uint32_t handle_index = 0;
  std::uint64_t rules_serial = 0;
  // Empty: the slot holds no weapon.
  std::string_view name;
  // 0: the object's own type; 1: an occupant's weapon.
  std::int32_t origin = 0;
  std::int32_t occupant_index = 0;
  std::int32_t air_capable_occupants = 0;
  rules::weapon_offsets::Coordinate flh;
};

struct SelectedWeapon {
  std::string_view name;
  const rules::weapon_type::WeaponType* weapon = nullptr;
  const rules::warhead_type::WarheadType* warhead = nullptr;
  std::int32_t index = 0;
  std::int32_t origin = 0;
  std::int32_t occupant_index = 0;
  std::int32_t air_capable_occupants = 0;
  rules::weapon_offsets::Coordinate flh;
  std::uint8_t slot = 0;
};

// 200 at 2.0 experience, 100 at 1.0, else 0.
std::uint16_t rank_of(std::uint32_t veterancy_bits);

// An index below 0 or past the type's records gives none; the elite weapon
// from rank 200 when the type names one.
std::optional<WeaponRecord> weapon_for_index(const rules::object_type::ObjectType& type, std::uint16_t rank,
                                             std::int32_t index);
const rules::weapon_type::WeaponType* resolve(const rules::ruleset::RuleSet& rules, const WeaponRecord& record);
const rules::warhead_type::WarheadType* warhead_of(const rules::ruleset::RuleSet& rules,
                                                   const rules::weapon_type::WeaponType& weapon);
const rules::projectile_type::ProjectileType* projectile_of(const rules::ruleset::RuleSet& rules,
                                                            const rules::weapon_type::WeaponType& weapon);
// None when the weapon or its warhead does not resolve.
std::optional<SelectedWeapon> selected_weapon(const rules::ruleset::RuleSet& rules, std::int32_t index,
                                              const WeaponRecord& record);

enum class CombatKind : std::uint8_t { Infantry = 0, Unit = 1, Aircraft = 2, Building = 3 };

// The parts of an attacker the weapon choice reads.
struct AttackerFacts {
  std::uint32_t open_transport_weapon_applies = 0;
  std::int32_t open_transport_weapon = -1;
  std::int32_t current_weapon_number = -1;
  std::uint32_t gattling_stage = 0;
  std::int32_t ammo = -1;
  std::uint16_t rank = 0;
  bool deployed = false;
  bool occupants_fire = false;
  bool draining = false;
  bool unloading = false;
  bool overpowered = false;
  bool aircraft_flag = false;
  CombatKind kind = CombatKind::Unit;
  friend bool operator==(const AttackerFacts&, const AttackerFacts&) = default;
};

// What the choice needs of a target: a techno (an object of the store) with
// its type, or a cell.
struct TargetFacts {
  bool techno = false;
  const rules::object_type::ObjectType* type = nullptr;
  bool high_flying = false;
  bool on_bridge = false;
  bool allied = false;
  CombatKind kind = CombatKind::Unit;
  // Cells only.
  bool cell = false;
  bool water_tile = false;
  bool bridge = false;
  std::uint8_t land_type = 0;
};

// The retail weapon choice over the type's primary and secondary records.
// Built here: multi-turret selection, the secondary's presence and NeverUse,
// gattling stages, magnetic warheads against buildings, zero armour
// factors, and air, land and water targeting. The deploy-fire,
// open-transport, garrison, Onyx no-ammo, airstrike, drain, Tesla and web
// steps need records the world does not hold yet and are passed over.
std::int32_t what_weapon_should_i_use(const rules::ruleset::RuleSet& rules, const rules::object_type::ObjectType& type,
                                      const AttackerFacts& attacker, const std::optional<TargetFacts>& target);

bool verses_is_zero(const rules::warhead_type::WarheadType* warhead, const rules::object_type::ObjectType& target);

}  // namespace sim::combat::combat_weapon
