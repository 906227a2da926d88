/*
 * Reads a building's light keys, turning decimal INI values into whole thousandths with masked,
 * chopping x87 arithmetic. Each pass starts from the values the previous one left.
 */
#include "rules/building_light.h"

#include <bit>

#include "rules/ini_parser.h"
#include "util/native_x87/masked.h"

namespace rules::building_light {

namespace {

using util::native_x87::MaskedX87Chop53;

constexpr std::uint64_t kTenthBits = 0x3FB999999999999Aull;  // the double 0.1

// A value in thousandths: the double read (default the current thousandths
// divided by 1000 in integers), times 1000, plus 0.1, truncated.
std::int32_t read_thousandths(const ini_parser::IniSection& section, std::string_view key, std::int32_t current) {
  // The integer division drops the fraction: a current 1500 gives a fallback of 1.0, which comes
  // out as 1000 when the key is missing.
  const std::uint64_t fallback = MaskedX87Chop53::store_f64_masked_chop(MaskedX87Chop53::load_i32(current / 1000));
  const auto value = section.read_double_bits(key, util::native_x87::NativeF64Bits::from_bits(fallback));
  const auto scaled = MaskedX87Chop53::mul(MaskedX87Chop53::load_f64(value.bits()), MaskedX87Chop53::load_i32(1000));
  // The added 0.1 lifts products that chop to just under a whole number: 0.29 times 1000 lands
  // slightly below 290, becomes about 290.1 and truncates to 290, not 289.
  return MaskedX87Chop53::ftol_i32_low_masked(MaskedX87Chop53::add(scaled, MaskedX87Chop53::load_f64(kTenthBits)));
}

}  // namespace

void BuildingLightRules::read_pass(const ini_parser::IniSection& section) {
  visibility_leptons = section.read_int("LightVisibility", visibility_leptons);
  intensity_units = read_thousandths(section, "LightIntensity", intensity_units);
  tint_units[0] = read_thousandths(section, "LightRedTint", tint_units[0]);
  tint_units[1] = read_thousandths(section, "LightGreenTint", tint_units[1]);
  tint_units[2] = read_thousandths(section, "LightBlueTint", tint_units[2]);
}

}  // namespace rules::building_light
