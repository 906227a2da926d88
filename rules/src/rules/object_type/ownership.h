#pragma once

// The ownership, cost, value, production and base-planning keys of an
// object type, and the owner masks derived from its owner lists.

#include <array>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "util/native_x87.h"

namespace rules::object_type {

// BuildCat= (one byte; 255 when the value names no category).
enum class BuildCategory : std::uint8_t { Tech, Resource, Power, Infrastructure, Combat, Unset = 255 };

// The value trimmed and compared in ASCII case folding; "resoure" is also
// Resource; anything else, an empty value included, is Unset.
BuildCategory build_category_from_ini(std::string_view value);

enum class TargetZoneScanType : std::uint8_t { Same, Any, InRange };

struct ObjectOwnershipKeys;

// One bit per country index (modulo 32).
struct HouseMasks {
  std::uint32_t owner = 0;
  std::uint32_t required_houses = 0xFFFFFFFF;
  std::uint32_t forbidden_houses = 0;

  // From the type's owner lists; `country_index(name)` gives a country's
  // index, -1 for no country and -2 for "<random>" (bit 30). A required list
  // without names admits every house, unless the key was given and held only
  // commas, which admits none.
  template <class CountryIndex>
  static HouseMasks derive(const ObjectOwnershipKeys& keys, CountryIndex&& country_index);

  friend bool operator==(const HouseMasks&, const HouseMasks&) = default;
};

inline constexpr util::native_x87::NativeF32Bits kSingleOne = util::native_x87::NativeF32Bits::from_bits(0x3F800000);

struct ObjectOwnershipKeys {
  // Owners.
  std::vector<std::string> owner;
  std::vector<std::string> required_houses;
  std::vector<std::string> forbidden_houses;
  bool required_houses_given_but_empty = false;
  HouseMasks house_masks;  // filled when the rule set is built

  // Cost, value and threat.
  std::int32_t cost = 0;
  std::int32_t soylent = 0;
  std::int32_t points = 0;
  bool factory_plant = false;
  // InfantryCostBonus, UnitsCostBonus, AircraftCostBonus, BuildingsCostBonus
  // and DefensesCostBonus, in that order.
  std::array<util::native_x87::NativeF32Bits, 5> cost_bonuses{kSingleOne, kSingleOne, kSingleOne, kSingleOne,
                                                              kSingleOne};
  bool trainable = true;
  bool not_human = false;
  bool dont_score = false;
  bool nominal = false;
  util::native_x87::NativeF64Bits special_threat_value = util::native_x87::NativeF64Bits::from_bits(0);
  std::int32_t threat_posed = 0;
  std::int32_t leadership_rating = 5;
  util::native_x87::NativeF64Bits threat_avoidance_coefficient = util::native_x87::NativeF64Bits::from_bits(0);

  // Production, computer player and base planning.
  util::native_x87::NativeF32Bits build_time_multiplier = kSingleOne;
  bool double_owned = false;
  std::int32_t ai_base_planning_side = -1;
  bool ai_build_this = false;
  bool allowed_to_start_in_multiplayer = true;
  std::int32_t build_limit = std::numeric_limits<std::int32_t>::max();
  std::int32_t ai_build_limit = std::numeric_limits<std::int32_t>::max();
  bool forbid_parallel_ai_queues = false;
  TargetZoneScanType target_zone_scan_type = TargetZoneScanType::Same;
  std::uint8_t ai_planning_count = 0;
  bool requires_stolen_allied_tech = false;
  bool requires_stolen_soviet_tech = false;
  bool requires_stolen_third_tech = false;
  std::int32_t power = 0;
  std::int32_t pixel_selection_bracket_delta = 0;
  BuildCategory build_cat = BuildCategory::Unset;
  std::int32_t adjacent = 3;
  bool protect_with_wall = false;
  bool wants_extra_space = false;
  bool base_normal = true;
  bool eligibile_for_ally_building = false;
  bool crewed = false;
  bool prevent_attack_move = false;
};

template <class CountryIndex>
HouseMasks HouseMasks::derive(const ObjectOwnershipKeys& keys, CountryIndex&& country_index) {
  auto mask_of = [&](const std::vector<std::string>& names) {
    std::uint32_t mask = 0;
    for (const std::string& name : names) {
      const std::int32_t index = country_index(std::string_view(name));
      if (index == -1) continue;
      mask |= std::uint32_t{1} << (static_cast<std::uint32_t>(index) & 31u);
    }
    return mask;
  };
  HouseMasks masks;
  masks.owner = mask_of(keys.owner);
  if (!keys.required_houses.empty()) {
    masks.required_houses = mask_of(keys.required_houses);
  } else {
    masks.required_houses = keys.required_houses_given_but_empty ? 0 : 0xFFFFFFFF;
  }
  masks.forbidden_houses = mask_of(keys.forbidden_houses);
  return masks;
}

}  // namespace rules::object_type
