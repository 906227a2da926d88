/*
 * Defines the value records that the section readers fill and the rest of the program compares or
 * saves. The member initialisers double as the values of absent keys, because readers start from a
 * default-built record, so changing one changes how an incomplete INI behaves. Records with a
 * `fields` template also hand their members, each under a text name, to a visitor. Numbers whose
 * exact bit pattern matters are held as NativeF32Bits or NativeF64Bits instead of float or double.
 */
#pragma once

// Records of the general rules sections that the registry keeps.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rules/helios_radiation.h"
#include "rules/ini_value.h"
#include "util/native_x87.h"

namespace rules::ini_parser {
// Forward declarations are enough because the readers below take these classes by reference only.
// Code that calls into them must include the parser header itself.
class IniFile;
class IniSection;
}  // namespace rules::ini_parser

namespace rules::ruleset::sections {

using util::native_x87::NativeF32Bits;
using util::native_x87::NativeF64Bits;

// "DetailMinFrameRateNormal", "DetailMinFrameRateMovie", "DetailBufferZoneWidth".
struct DetailRules {
  // All three start at zero, and this record has no reader of its own, so whoever fills it must
  // supply the values.
  std::int32_t min_frame_rate_normal = 0;
  std::int32_t min_frame_rate_movie = 0;
  std::int32_t buffer_zone_width = 0;

  static constexpr std::string_view kSavedName = "DetailRules";
  // The visitor receives each member by non-const reference, so one template can serve both
  // visitors that write values out and visitors that load them. A new member must be added here by
  // hand, whereas the defaulted operator== picks it up by itself.
  template <class V>
  void fields(V& v) {
    v.field("min_frame_rate_normal", min_frame_rate_normal);
    v.field("min_frame_rate_movie", min_frame_rate_movie);
    v.field("buffer_zone_width", buffer_zone_width);
  }
  friend bool operator==(const DetailRules&, const DetailRules&) = default;
};

// One difficulty row; the multipliers are plain doubles.
struct DifficultyRules {
  // 1.0 is the neutral multiplier, so a section that names none of these keys leaves the scaled
  // quantities unchanged.
  double firepower = 1.0;
  double ground_speed = 1.0;
  double air_speed = 1.0;
  double armor = 1.0;
  double rof = 1.0;
  double cost = 1.0;
  double build_time = 1.0;
  // The two delays do not start at the neutral 1.0 of the fields above: an empty section gives
  // 0.02 and 0.03.
  double repair_delay = 0.02;
  double build_delay = 0.03;
  bool destroy_walls = true;

  // The row a section gives; absent keys take the defaults.
  static DifficultyRules read_pass(const ini_parser::IniSection& section);

  static constexpr std::string_view kSavedName = "DifficultyRules";
  // The visiting order follows the declarations, not the order in which read_pass reads the keys.
  // A visitor that relies on position depends on this order.
  template <class V>
  void fields(V& v) {
    v.field("firepower", firepower);
    v.field("ground_speed", ground_speed);
    v.field("air_speed", air_speed);
    v.field("armor", armor);
    v.field("rof", rof);
    v.field("cost", cost);
    v.field("build_time", build_time);
    v.field("repair_delay", repair_delay);
    v.field("build_delay", build_delay);
    v.field("destroy_walls", destroy_walls);
  }
  friend bool operator==(const DifficultyRules&, const DifficultyRules&) = default;
};

// Carried from pass to pass: read_pass takes the previous record and returns the next one, so the
// zeros below are only the state before the first pass.
struct PrismSupportRules {
  // A whole percent, not the factor written in the INI: 1.5 in the file is 150 here.
  std::int32_t modifier = 0;
  // The percent from the last pass that named the key. It can differ from `modifier`, which is
  // recomputed in each pass even when the key is absent.
  std::int32_t npatch_modifier = 0;
  std::int32_t max = 0;
  std::int32_t delay = 0;
  std::int32_t duration = 0;

  // The record after one pass's [General] keys.
  static PrismSupportRules read_pass(const PrismSupportRules& current, const ini_parser::IniSection& general);

  static constexpr std::string_view kSavedName = "PrismSupportRules";
  template <class V>
  void fields(V& v) {
    v.field("modifier", modifier);
    v.field("npatch_modifier", npatch_modifier);
    v.field("max", max);
    v.field("delay", delay);
    v.field("duration", duration);
  }
  friend bool operator==(const PrismSupportRules&, const PrismSupportRules&) = default;
};

// Holds type names as optional text, where an unset name matches no building in the stands_on
// checks. The per-side vectors are indexed by side number and may be shorter than the number of
// sides, so the methods check the length before they index.
struct GeneralBuildingTypes {
  std::optional<std::string> ash_gate_one;
  std::optional<std::string> ash_gate_two;
  std::optional<std::string> elm_gate_one;
  std::optional<std::string> elm_gate_two;
  std::optional<std::string> wall_tower;
  std::optional<std::string> ash_power_plant;
  std::optional<std::string> elm_regular_power;
  std::optional<std::string> elm_advanced_power;
  std::optional<std::string> third_power_plant;
  std::vector<std::optional<std::string>> side_gate_one;
  std::vector<std::optional<std::string>> side_gate_two;
  // Serves in two ways: as a set for is_wall_overlay and, by position, as the wall of each side
  // for wall_overlay_for_side. Reordering it changes the second meaning but not the first. Empty
  // means the built-in numbers apply.
  std::vector<std::uint8_t> overlay_walls;
  // Optional so that "not given" stays distinct from a stored zero.
  std::optional<std::uint32_t> playable_countries;

  bool is_wall_overlay(std::uint32_t overlay) const;
  // Gives an overlay number for any side, however large, so callers need no range check.
  std::uint32_t wall_overlay_for_side(std::size_t side) const;
  bool stands_on_ash_wall(std::string_view name) const;
  bool stands_on_elm_wall(std::string_view name) const;
  bool stands_on_side_wall(std::size_t side, std::string_view name) const;

  static constexpr std::string_view kSavedName = "GeneralBuildingTypes";
  // The optionals and vectors are passed whole, so a visitor used here must handle unset values
  // and nested vectors of optionals, not just plain numbers.
  template <class V>
  void fields(V& v) {
    v.field("ash_gate_one", ash_gate_one);
    v.field("ash_gate_two", ash_gate_two);
    v.field("elm_gate_one", elm_gate_one);
    v.field("elm_gate_two", elm_gate_two);
    v.field("wall_tower", wall_tower);
    v.field("ash_power_plant", ash_power_plant);
    v.field("elm_regular_power", elm_regular_power);
    v.field("elm_advanced_power", elm_advanced_power);
    v.field("third_power_plant", third_power_plant);
    v.field("side_gate_one", side_gate_one);
    v.field("side_gate_two", side_gate_two);
    v.field("overlay_walls", overlay_walls);
    v.field("playable_countries", playable_countries);
  }
  friend bool operator==(const GeneralBuildingTypes&, const GeneralBuildingTypes&) = default;
};

// Production speeds of [General].
struct ProductionRules {
  NativeF32Bits min_low_power_production_speed = NativeF32Bits::from_bits(0x3F000000u);  // 0.5
  // 0.9 has no exact single-precision form. Giving the bits pins the stored value without relying
  // on how a decimal literal is converted.
  NativeF32Bits max_low_power_production_speed = NativeF32Bits::from_bits(0x3F666666u);  // nearest 0.9
  // This pattern is 1.0 in single precision, here and in the field below.
  NativeF32Bits low_power_penalty_modifier = NativeF32Bits::from_bits(0x3F800000u);
  NativeF32Bits multiple_factory = NativeF32Bits::from_bits(0x3F800000u);
  // In double precision this is 1.0, and the wall coefficient below is 0.5.
  NativeF64Bits build_speed = NativeF64Bits::from_bits(0x3FF0000000000000ull);
  NativeF64Bits wall_build_speed_coefficient = NativeF64Bits::from_bits(0x3FE0000000000000ull);

  static ProductionRules from_ini(const ini_parser::IniFile& rules);
  friend bool operator==(const ProductionRules&, const ProductionRules&) = default;
};

// [ElevationModel].
struct ElevationModel {
  std::int32_t increment = 0;
  // The pattern for 1.0. The double-precision fields are read as bits and never pass through a
  // float, unlike most of the ProductionRules fields.
  NativeF64Bits increment_bonus = NativeF64Bits::from_bits(0x3FF0000000000000ull);
  NativeF64Bits bonus_cap;

  static ElevationModel from_ini(const ini_parser::IniFile& rules);
  friend bool operator==(const ElevationModel&, const ElevationModel&) = default;
};

// The garrison, bunker and open-topped bonuses of [CombatDamage].
struct GarrisonRules {
  // The multipliers in this record all start at 1.0, so without [CombatDamage] keys they change
  // nothing. The range fields do not start neutral: they begin at 5, 2 and 2.
  NativeF32Bits occupy_damage_multiplier = NativeF32Bits::from_bits(0x3F800000u);
  NativeF32Bits occupy_rof_multiplier = NativeF32Bits::from_bits(0x3F800000u);
  std::int32_t occupy_weapon_range = 5;
  NativeF32Bits bunker_damage_multiplier = NativeF32Bits::from_bits(0x3F800000u);
  NativeF32Bits bunker_rof_multiplier = NativeF32Bits::from_bits(0x3F800000u);
  std::int32_t bunker_weapon_range_bonus = 2;
  NativeF32Bits open_topped_damage_multiplier = NativeF32Bits::from_bits(0x3F800000u);
  std::int32_t open_topped_range_bonus = 2;

  static GarrisonRules from_ini(const ini_parser::IniFile& rules);
  friend bool operator==(const GarrisonRules&, const GarrisonRules&) = default;
};

// Gathers values from two INI sections: the sound from [AudioVisual] and the strength from
// [CombatDamage].
struct BridgeRules {
  std::vector<std::string> names;           // left empty by this reader
  std::optional<std::string> repair_sound;  // capitals
  // Used when the key is absent; the reader sets no lower or upper limit on a given value.
  std::int32_t strength = 1000;

  static BridgeRules from_ini(const ini_parser::IniFile& rules);
  friend bool operator==(const BridgeRules&, const BridgeRules&) = default;
};

// [Radiation].
struct RadiationRules {
  ini_value::Rgb color{};
  // This flag and the six fields after it are read inside the helios_read callable, so their
  // defaults must also suit a run in which that block is skipped.
  bool use_global_application_delay = true;
  std::int32_t application_delay_building = 0;
  std::int32_t building_damage_max_count = -1;
  bool site_warhead_detonate = false;
  bool site_warhead_detonate_full = true;
  bool has_owner = false;
  bool has_invoker = false;
  std::int32_t duration_multiple = 1;
  // from_ini raises this delay, level_delay and light_delay to at least 1. Code that sets them
  // directly bypasses that floor.
  std::int32_t application_delay = 16;
  std::int32_t level_max = 500;
  std::int32_t level_delay = 90;
  std::int32_t light_delay = 90;
  NativeF64Bits level_factor = NativeF64Bits::from_bits(0x3FC999999999999Aull);  // 0.2
  std::int32_t light_factor = 6554;                                              // 16.16 fixed point
  // Represents 1.0, in the same 16.16 form as light_factor; multiplying by it needs a shift back
  // by 16 bits.
  std::int32_t tint_factor = 65536;
  // Starts with the catalogue from with_default, not an empty one. from_ini changes neither this
  // nor `name`, so both must be filled elsewhere if other values are wanted.
  helios_radiation::RadiationTypeCatalog types = helios_radiation::with_default();
  std::string name;

  static RadiationRules from_ini(const ini_parser::IniFile& rules);
  friend bool operator==(const RadiationRules&, const RadiationRules&) = default;
};

struct ParadropList {
  std::vector<std::string> names;  // left empty by read_counts
  // read_counts does not compare the length with `names`, so code that pairs the two lists must
  // check both sizes.
  std::vector<std::int32_t> counts;

  static ParadropList read_counts(const ini_parser::IniSection& section, std::string_view key);
  friend bool operator==(const ParadropList&, const ParadropList&) = default;
};

// The thirteen target value lists, one per key of kKeys.
struct AiIonCannonValues {
  // The order is part of the contract, since results are found by position:
  // "AIIonCannonPowerValue" is entry 2, so its list is values[2]. Moving a key moves its list.
  static constexpr std::array<std::string_view, 13> kKeys = {
      "AIIonCannonConYardValue",     "AIIonCannonWarFactoryValue", "AIIonCannonPowerValue",
      "AIIonCannonTechCenterValue",  "AIIonCannonEngineerValue",   "AIIonCannonThiefValue",
      "AIIonCannonHarvesterValue",   "AIIonCannonMCVValue",        "AIIonCannonAPCValue",
      "AIIonCannonBaseDefenseValue", "AIIonCannonPlugValue",       "AIIonCannonHelipadValue",
      "AIIonCannonTempleValue"};
  // Must have as many slots as kKeys, because `read` loops over kKeys and indexes this array
  // without a check. Each inner list may have its own length, including zero.
  std::array<std::vector<std::int32_t>, 13> values{};

  static AiIonCannonValues read(const ini_parser::IniSection& section);
  friend bool operator==(const AiIonCannonValues&, const AiIonCannonValues&) = default;
};

}  // namespace rules::ruleset::sections
