#pragma once

// The shield types of the Helios extension.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "rules/saved_real.h"
#include "util/native_x87.h"

namespace rules::ini_parser {
class IniFile;
class IniSection;
}  // namespace rules::ini_parser

namespace rules::helios_shields {

// A Helios integer value: hexadecimal when it ends in "h"; else an optional
// "$", blanks, a sign and at least one decimal digit, wrapping at 32 bits.
// Nothing for any other text.
std::optional<std::int32_t> parse_optional_integer(std::string_view text);

// A set of house relations: 1 the owner, 2 allies, 4 enemies, 8 neutral.
struct AffectedHouse {
  static constexpr std::uint8_t kOwner = 1;
  static constexpr std::uint8_t kAllies = 2;
  static constexpr std::uint8_t kEnemies = 4;
  static constexpr std::uint8_t kNeutral = 8;
  static constexpr std::uint8_t kAll = 15;

  std::uint8_t bits = kAll;

  // Comma-separated relation words, ASCII case ignored; an empty piece or
  // an unknown word fails.
  static std::optional<AffectedHouse> parse(std::string_view text);
  bool contains(std::uint8_t other) const { return (bits & other) != 0; }
  friend bool operator==(const AffectedHouse&, const AffectedHouse&) = default;
};

// The parsed value of a present, non-empty key, else `fallback`.
AffectedHouse read_affected_house(const ini_parser::IniSection& section, std::string_view key, AffectedHouse fallback);

// Pip frames above the yellow ratio, between yellow and red, below red.
using PipTriplet = std::array<std::int32_t, 3>;

// Up to three comma-separated numbers replace the first entries of
// `current`; an absent or empty key leaves it.
PipTriplet read_pip_triplet(const ini_parser::IniSection& section, std::string_view key, PipTriplet current);

// The shield keys of one warhead section.
struct ShieldWarheadRules {
  static constexpr util::native_x87::NativeF64Bits kOne =
      util::native_x87::NativeF64Bits::from_bits(0x3FF0000000000000);

  bool penetrate = false;
  std::vector<std::string> affect_types{};
  std::vector<std::string> penetrate_types{};
  std::optional<saved_real::Real64> absorb_percent{};
  std::optional<saved_real::Real64> pass_percent{};
  std::optional<std::int32_t> received_damage_minimum{};
  std::optional<std::int32_t> received_damage_maximum{};
  saved_real::Real64 received_damage_min_multiplier = kOne;
  saved_real::Real64 received_damage_max_multiplier = kOne;

  // Reads the keys of the warhead's section (a Helios read).
  static ShieldWarheadRules from_section(const ini_parser::IniSection& section);
  // Whether the warhead affects shields of the type: any when the list is empty.
  bool affects(std::string_view shield_type) const;
  // The penetration list, or the affect list when it is empty; an empty
  // list allows any type.
  bool penetration_allowed(std::string_view shield_type) const;
  friend bool operator==(const ShieldWarheadRules&, const ShieldWarheadRules&) = default;
};

// The shield settings of [CombatDamage] and [AudioVisual].
struct ShieldGlobals {
  static constexpr util::native_x87::NativeF64Bits kHalf =
      util::native_x87::NativeF64Bits::from_bits(0x3FE0000000000000);
  static constexpr util::native_x87::NativeF64Bits kQuarter =
      util::native_x87::NativeF64Bits::from_bits(0x3FD0000000000000);

  bool apply_armor_mult = false;
  util::native_x87::NativeF64Bits condition_yellow = kHalf;
  util::native_x87::NativeF64Bits condition_red = kQuarter;
  PipTriplet pips{-1, -1, -1};
  PipTriplet pips_building{-1, -1, -1};
  std::optional<std::string> pips_background{};
  std::optional<std::int32_t> pips_building_empty{};

  static ShieldGlobals from_ini(const ini_parser::IniFile& rules);
  const PipTriplet& pips_for(bool building) const { return building ? pips_building : pips; }
  friend bool operator==(const ShieldGlobals&, const ShieldGlobals&) = default;
};

struct ShieldTypeCatalog {
  static constexpr std::string_view kSavedName = "ShieldTypeCatalog";
  template <class V>
  void fields(V&) {}
  friend bool operator==(const ShieldTypeCatalog&, const ShieldTypeCatalog&) = default;
};

// One shield type, as the simulation reads it.
struct ShieldType {
  static constexpr util::native_x87::NativeF64Bits kOne =
      util::native_x87::NativeF64Bits::from_bits(0x3FF0000000000000);

  std::int32_t strength = 0;
  // A fraction of `strength` when its magnitude is at most 1, else an amount.
  util::native_x87::NativeF64Bits respawn{};
  std::int32_t respawn_rate = 0;
  util::native_x87::NativeF64Bits self_healing{};
  std::int32_t self_healing_rate = 0;
  bool respawn_restart_in_combat = false;
  std::int32_t respawn_restart_in_combat_delay = 0;
  bool self_healing_restart_in_combat = false;
  std::int32_t self_healing_restart_in_combat_delay = 0;
  bool absorb_over_damage = false;
  util::native_x87::NativeF64Bits absorb_percent = kOne;
  util::native_x87::NativeF64Bits pass_percent{};
  std::int32_t received_damage_minimum = -2147483647 - 1;
  std::int32_t received_damage_maximum = 2147483647;
  bool immune_to_berserk = false;
  std::int32_t armor = 0;
  bool inherit_armor_from_techno = false;
  std::vector<std::string> inherit_armor_allowed{};
  std::vector<std::string> inherit_armor_disallowed{};
  // Unset takes the general `ShieldApplyArmorMult`.
  std::optional<bool> apply_armor_mult{};
  bool powered = false;
  friend bool operator==(const ShieldType&, const ShieldType&) = default;
};

}  // namespace rules::helios_shields
