#pragma once

// The rule record of a country (income, armour, cost, speed and build-time
// multipliers, difficulty biases, names, multiplayer flags), and the
// per-house cost factors with which prices are computed.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "rules/ini_parser.h"
#include "rules/native_processing/onyx_house_state.h"
#include "rules/onyx_country_paradrop.h"
#include "rules/onyx_country_presentation.h"
#include "util/native_x87.h"

namespace rules::country_rules {

using util::native_x87::NativeF32Bits;
using util::native_x87::NativeF64Bits;

inline constexpr NativeF32Bits kOneF32 = NativeF32Bits::from_bits(0x3F800000u);
inline constexpr NativeF64Bits kOneF64 = NativeF64Bits::from_bits(0x3FF0000000000000ull);

// The five categories of the multipliers: infantry, units, aircraft,
// buildings, defences.
inline constexpr std::size_t kCategories = 5;

struct CountryDifficultyBiases {
  NativeF64Bits rof = kOneF64;
  NativeF64Bits firepower = kOneF64;
  NativeF64Bits groundspeed = kOneF64;
  NativeF64Bits airspeed = kOneF64;
  NativeF64Bits armor = kOneF64;
  NativeF64Bits cost = kOneF64;
  NativeF64Bits build_time = kOneF64;
  friend bool operator==(const CountryDifficultyBiases&, const CountryDifficultyBiases&) = default;
};

struct CountryRules {
  std::string identifier;  // set by the rule-set projection, as the four below
  native_processing::onyx_house_state::CountryVeterancyState veterancy;
  onyx_country_paradrop::OnyxCountryParadrop paradrop;
  std::optional<std::string> ui_name;
  std::optional<std::string> name;
  onyx_country_presentation::OnyxCountryPresentation presentation =
      native_processing::onyx_house_state::unknown_country_presentation();
  CountryDifficultyBiases biases;
  std::uint32_t carried_number = 0;
  NativeF32Bits income_mult = kOneF32;
  std::array<NativeF32Bits, kCategories> armor_mult = filled();
  std::array<NativeF32Bits, kCategories> cost_mult = filled();
  std::array<NativeF32Bits, 3> speed_mult = {kOneF32, kOneF32, kOneF32};  // infantry, units, aircraft
  std::array<NativeF32Bits, kCategories> build_time_mult = filled();
  // The processed colour scheme (-1 for none) and parent country, laid
  // over by the rule-set projection.
  std::int32_t color_scheme = -1;
  std::optional<std::string> parent;
  bool multiplay = false;
  bool multiplay_passive = false;
  bool wall_owner = true;

  // The record's own keys from the country's section; missing or malformed
  // values keep the defaults.
  static CountryRules from_ini_section(const ini_parser::IniSection& section);

  friend bool operator==(const CountryRules&, const CountryRules&) = default;

 private:
  static constexpr std::array<NativeF32Bits, kCategories> filled() {
    return {kOneF32, kOneF32, kOneF32, kOneF32, kOneF32};
  }
};

// A house's cost multipliers and factory-plant factors per category.
struct HouseCostFactors {
  std::array<NativeF32Bits, kCategories> cost_mult{kOneF32, kOneF32, kOneF32, kOneF32, kOneF32};
  std::array<NativeF32Bits, kCategories> factory_plant{kOneF32, kOneF32, kOneF32, kOneF32, kOneF32};

  // cost x factory-plant factor x cost multiplier, truncated to an integer.
  std::int32_t adjust(std::int32_t cost, std::size_t category) const;
  // 1 - (1 - factory-plant factor) x multiplier, stored as a single.
  NativeF32Bits onyx_factory_plant(std::size_t category, NativeF64Bits multiplier) const;
  // adjust with the factor of onyx_factory_plant.
  std::int32_t onyx_adjust(std::int32_t cost, std::size_t category, NativeF64Bits multiplier) const;

  friend bool operator==(const HouseCostFactors&, const HouseCostFactors&) = default;
};

}  // namespace rules::country_rules
