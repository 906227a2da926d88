#pragma once

// The shield types of the Helios extension.

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "rules/saved_newtype.h"
#include "rules/saved_real.h"
#include "util/native_x87.h"
#include "util/save_codec/forms.h"
#include "util/state_hasher.h"

namespace rules::ini_parser {
class IniFile;
class IniSection;
}  // namespace rules::ini_parser

namespace rules::helios_shields {

// A Helios integer value: hexadecimal when it ends in "h"; else an optional
// "$", blanks, a sign and at least one decimal digit, wrapping at 32 bits.
// Nothing for any other text.
std::optional<std::int32_t> parse_optional_integer(std::string_view text);

// The Helios optional forms of one key over `current`: "<default>" unsets
// it, and so do "none" and "<none>" when one pass is read; in the merged
// rules of a built rule set those two are values (an optional boolean reads
// "none" as false). A value that does not parse keeps the current one.
std::optional<std::int32_t> read_optional_integer(const ini_parser::IniSection& section, std::string_view key,
                                                  std::optional<std::int32_t> current);
std::optional<bool> read_optional_bool(const ini_parser::IniSection& section, std::string_view key,
                                       std::optional<bool> current);
std::optional<saved_real::Real64> read_optional_number(const ini_parser::IniSection& section, std::string_view key,
                                                       std::optional<saved_real::Real64> current);
// A Helios number without resets: a value that does not parse keeps `current`.
saved_real::Real64 read_helios_number(const ini_parser::IniSection& section, std::string_view key,
                                      saved_real::Real64 current);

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

// The parsed value of a present, non-empty key (cut to buffer - 1
// characters), else `fallback`.
AffectedHouse read_affected_house(const ini_parser::IniSection& section, std::string_view key, AffectedHouse fallback,
                                  std::size_t buffer = 2048);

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

// Red, green, blue.
using Color = std::array<std::uint8_t, 3>;

// One shield type, fields in their saved and hashed order.
struct ShieldType {
  static constexpr util::native_x87::NativeF64Bits kOne =
      util::native_x87::NativeF64Bits::from_bits(0x3FF0000000000000);

  std::string name;
  std::int32_t strength = 0;
  std::optional<std::int32_t> initial_strength{};
  std::optional<saved_real::Real64> condition_yellow{};
  std::optional<saved_real::Real64> condition_red{};
  // An armour name of the armour catalog.
  std::string armor = "none";
  bool inherit_armor_from_techno = false;
  std::vector<std::string> inherit_armor_allowed{};
  std::vector<std::string> inherit_armor_disallowed{};
  // Unset takes the general `ShieldApplyArmorMult`.
  std::optional<bool> apply_armor_mult{};
  bool powered = false;
  // A fraction of `strength` when its magnitude is at most 1, else an amount.
  saved_real::Real64 respawn{};
  std::int32_t respawn_rate = 0;
  bool respawn_restart_in_combat = true;
  std::int32_t respawn_restart_in_combat_delay = 0;
  std::vector<std::string> respawn_anim{};
  std::optional<std::string> respawn_weapon{};
  saved_real::Real64 self_healing{};
  std::int32_t self_healing_rate = 0;
  bool self_healing_restart_in_combat = true;
  std::int32_t self_healing_restart_in_combat_delay = 0;
  std::vector<std::string> self_healing_enabled_by{};
  bool absorb_over_damage = false;
  bool immune_to_berserk = false;
  bool immune_to_crit = false;
  std::int32_t bracket_delta = 0;
  std::vector<std::string> break_anim{};
  std::vector<std::string> hit_anim{};
  bool hit_flash = false;
  std::optional<std::int32_t> hit_flash_fixed_size{};
  bool hit_flash_red = true;
  bool hit_flash_green = true;
  bool hit_flash_blue = true;
  bool hit_flash_black = false;
  std::optional<std::string> break_weapon{};
  saved_real::Real64 absorb_percent = kOne;
  saved_real::Real64 pass_percent{};
  std::int32_t received_damage_minimum = -2147483647 - 1;
  std::int32_t received_damage_maximum = 2147483647;
  // A first entry of -1 leaves the triplet to `ShieldGlobals`.
  PipTriplet pips{-1, -1, -1};
  PipTriplet pips_building{-1, -1, -1};
  std::optional<std::string> pips_background{};
  std::optional<std::int32_t> pips_building_empty{};
  bool pips_hide_if_no_strength = false;
  std::optional<Color> tint_color{};
  saved_real::Real64 tint_intensity{};
  AffectedHouse tint_visible_to_houses{};

  // A type with the defaults and `name`.
  static ShieldType named(std::string_view name);
  // Reads the 46 keys of the type's section, each over its current value.
  void read_section(const ini_parser::IniSection& section);

  std::int32_t initial_strength_or_strength() const { return initial_strength.value_or(strength); }
  util::native_x87::NativeF64Bits condition_yellow_or(util::native_x87::NativeF64Bits fallback) const {
    return condition_yellow ? util::native_x87::NativeF64Bits(*condition_yellow) : fallback;
  }
  util::native_x87::NativeF64Bits condition_red_or(util::native_x87::NativeF64Bits fallback) const {
    return condition_red ? util::native_x87::NativeF64Bits(*condition_red) : fallback;
  }
  bool apply_armor_mult_or(bool fallback) const { return apply_armor_mult.value_or(fallback); }
  const PipTriplet& pips_for(bool building) const { return building ? pips_building : pips; }

  // The 47 fields in declaration order.
  void hash_state(util::state_hasher::StateHasher& h) const;

  static constexpr std::string_view kSavedName = "ShieldType";
  template <class V>
  void fields(V& v) {
    v.field("name", name);
    v.field("strength", strength);
    v.field("initial_strength", initial_strength);
    v.field("condition_yellow", condition_yellow);
    v.field("condition_red", condition_red);
    v.field("armor", armor);
    v.field("inherit_armor_from_techno", inherit_armor_from_techno);
    v.field("inherit_armor_allowed", inherit_armor_allowed);
    v.field("inherit_armor_disallowed", inherit_armor_disallowed);
    v.field("apply_armor_mult", apply_armor_mult);
    v.field("powered", powered);
    v.field("respawn", respawn);
    v.field("respawn_rate", respawn_rate);
    v.field("respawn_restart_in_combat", respawn_restart_in_combat);
    v.field("respawn_restart_in_combat_delay", respawn_restart_in_combat_delay);
    v.field("respawn_anim", respawn_anim);
    v.field("respawn_weapon", respawn_weapon);
    v.field("self_healing", self_healing);
    v.field("self_healing_rate", self_healing_rate);
    v.field("self_healing_restart_in_combat", self_healing_restart_in_combat);
    v.field("self_healing_restart_in_combat_delay", self_healing_restart_in_combat_delay);
    v.field("self_healing_enabled_by", self_healing_enabled_by);
    v.field("absorb_over_damage", absorb_over_damage);
    v.field("immune_to_berserk", immune_to_berserk);
    v.field("immune_to_crit", immune_to_crit);
    v.field("bracket_delta", bracket_delta);
    v.field("break_anim", break_anim);
    v.field("hit_anim", hit_anim);
    v.field("hit_flash", hit_flash);
    v.field("hit_flash_fixed_size", hit_flash_fixed_size);
    v.field("hit_flash_red", hit_flash_red);
    v.field("hit_flash_green", hit_flash_green);
    v.field("hit_flash_blue", hit_flash_blue);
    v.field("hit_flash_black", hit_flash_black);
    v.field("break_weapon", break_weapon);
    v.field("absorb_percent", absorb_percent);
    v.field("pass_percent", pass_percent);
    v.field("received_damage_minimum", received_damage_minimum);
    v.field("received_damage_maximum", received_damage_maximum);
    v.field("pips", pips);
    v.field("pips_building", pips_building);
    v.field("pips_background", pips_background);
    v.field("pips_building_empty", pips_building_empty);
    v.field("pips_hide_if_no_strength", pips_hide_if_no_strength);
    v.field("tint_color", tint_color);
    v.field("tint_intensity", tint_intensity);
    v.field("tint_visible_to_houses", tint_visible_to_houses);
  }
  friend bool operator==(const ShieldType&, const ShieldType&) = default;
};

// The shield types in the order their names first appeared.
struct ShieldTypeCatalog {
  std::vector<ShieldType> types;

  // One rules pass (a Helios read): the listed names, then each type's
  // section of this file.
  void apply_pass(const ini_parser::IniFile& pass);

  static constexpr std::string_view kSavedName = "ShieldTypeCatalog";
  template <class V>
  void fields(V& v) {
    v.field("types", types);
  }
  friend bool operator==(const ShieldTypeCatalog&, const ShieldTypeCatalog&) = default;
};

}  // namespace rules::helios_shields

template <>
struct util::save_codec::ProxyForm<rules::helios_shields::AffectedHouse> {
  struct Tag {
    static constexpr std::string_view kName = "AffectedHouse";
  };
  using Proxy = rules::saved_newtype::Named<Tag, std::uint8_t>;
  static Proxy to_proxy(const rules::helios_shields::AffectedHouse& value) { return Proxy{value.bits}; }
  // Every byte reads back as saved, bits that no INI token sets included.
  static void from_proxy(rules::helios_shields::AffectedHouse& value, Proxy&& saved) { value.bits = saved.value; }
};
