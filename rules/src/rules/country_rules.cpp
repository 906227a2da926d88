/*
 * Reads a country's own keys into a rule record and computes prices from a house's cost factors.
 * Numbers are read as doubles; the multipliers are then narrowed to singles by a chopping store,
 * while the biases keep their full double bits. Prices are worked out on those bit patterns
 * through the x87 helpers, so putting ordinary float operators in their place can shift a price by
 * one.
 */
#include "rules/country_rules.h"

#include <bit>
#include <string_view>

#include "util/native_x87/masked.h"
#include "util/panic.h"

namespace rules::country_rules {

namespace {

using util::native_x87::MaskedX87Chop53;
using util::native_x87::MaskedX87Value;

// A double through the rules layers, default 1.0, kept as a single by the
// truncating store.
NativeF32Bits read_multiplier(const ini_parser::IniSection& section, std::string_view key) {
  const double value = section.read_double(key, 1.0);
  // The narrowing goes toward zero, where a plain cast rounds to nearest: 0.1 becomes about
  // 0.099999994 here, but 0.100000001 with a cast.
  return NativeF32Bits::from_bits(
      MaskedX87Chop53::store_f32_masked_chop(MaskedX87Chop53::load_f64(std::bit_cast<std::uint64_t>(value))));
}

NativeF64Bits read_bias(const ini_parser::IniSection& section, std::string_view key) {
  return NativeF64Bits::from_bits(std::bit_cast<std::uint64_t>(section.read_double(key, 1.0)));
}

// A name cut to size - 1 bytes; a key given with a blank value gives an
// empty text.
std::optional<std::string> read_text(const ini_parser::IniSection& section, std::string_view key, std::size_t size) {
  if (const auto text = section.read_name(key, size)) return std::string(*text);
  // This second lookup tells a blank value from an absent key: the first gives an empty text, the
  // second nothing.
  if (section.get(key)) return std::string();
  return std::nullopt;
}

void check_category(std::size_t category) {
  util::check_invariant(category < kCategories, "a cost category is 0 to 4");
}

std::int32_t priced(std::int32_t cost, NativeF32Bits factor, NativeF32Bits multiplier) {
  // Only the last step drops the fraction. With cost 1000, factor 0.75 and multiplier 0.9 the
  // product is about 674.99998, because 0.9 as a single lies just below 0.9, so the price is 674
  // and not 675.
  MaskedX87Value value = MaskedX87Chop53::load_i32(cost);
  value = MaskedX87Chop53::mul(value, MaskedX87Chop53::load_f32(factor.bits()));
  value = MaskedX87Chop53::mul(value, MaskedX87Chop53::load_f32(multiplier.bits()));
  return MaskedX87Chop53::ftol_i32_low_masked(value);
}

}  // namespace

// Starts from a new record, so a missing key falls back to the default and not to an earlier
// section's value. The identifier, veterancy, paradrop, presentation, colour scheme and parent are
// not read here.
CountryRules CountryRules::from_ini_section(const ini_parser::IniSection& section) {
  CountryRules rules;
  rules.multiplay = section.read_bool("Multiplay", rules.multiplay);
  rules.multiplay_passive = section.read_bool("MultiplayPassive", false);
  rules.wall_owner = section.read_bool("WallOwner", true);

  rules.income_mult = read_multiplier(section, "IncomeMult");
  // The position of a key is its category index, so these lists must keep the order infantry,
  // units, aircraft, buildings, defences.
  static constexpr std::array<std::string_view, kCategories> kArmor = {
      "ArmorInfantryMult", "ArmorUnitsMult", "ArmorAircraftMult", "ArmorBuildingsMult", "ArmorDefensesMult"};
  static constexpr std::array<std::string_view, kCategories> kCost = {
      "CostInfantryMult", "CostUnitsMult", "CostAircraftMult", "CostBuildingsMult", "CostDefensesMult"};
  static constexpr std::array<std::string_view, 3> kSpeed = {"SpeedInfantryMult", "SpeedUnitsMult",
                                                             "SpeedAircraftMult"};
  static constexpr std::array<std::string_view, kCategories> kBuildTime = {
      "BuildTimeInfantryMult", "BuildTimeUnitsMult", "BuildTimeAircraftMult", "BuildTimeBuildingsMult",
      "BuildTimeDefensesMult"};
  for (std::size_t i = 0; i < kArmor.size(); ++i) rules.armor_mult[i] = read_multiplier(section, kArmor[i]);
  for (std::size_t i = 0; i < kCost.size(); ++i) rules.cost_mult[i] = read_multiplier(section, kCost[i]);
  for (std::size_t i = 0; i < kSpeed.size(); ++i) rules.speed_mult[i] = read_multiplier(section, kSpeed[i]);
  for (std::size_t i = 0; i < kBuildTime.size(); ++i) {
    rules.build_time_mult[i] = read_multiplier(section, kBuildTime[i]);
  }

  rules.biases.firepower = read_bias(section, "Firepower");
  rules.biases.groundspeed = read_bias(section, "Groundspeed");
  rules.biases.airspeed = read_bias(section, "Airspeed");
  rules.biases.armor = read_bias(section, "Armor");
  rules.biases.rof = read_bias(section, "ROF");
  rules.biases.cost = read_bias(section, "Cost");
  rules.biases.build_time = read_bias(section, "BuildTime");

  rules.ui_name = read_text(section, "UIName", 32);
  rules.name = read_text(section, "Name", 49);
  return rules;
}

std::int32_t HouseCostFactors::adjust(std::int32_t cost, std::size_t category) const {
  check_category(category);
  return priced(cost, factory_plant[category], cost_mult[category]);
}

NativeF32Bits HouseCostFactors::onyx_factory_plant(std::size_t category, NativeF64Bits multiplier) const {
  check_category(category);
  const MaskedX87Value one = MaskedX87Chop53::load_i32(1);
  // The discount is scaled, not the factor: a plant factor of 0.75 with multiplier 2 gives 1 -
  // 0.25 x 2 = 0.5, and multiplier 0 gives 1, which cancels the discount.
  const MaskedX87Value loss =
      MaskedX87Chop53::mul(MaskedX87Chop53::sub(one, MaskedX87Chop53::load_f32(factory_plant[category].bits())),
                           MaskedX87Chop53::load_f64(multiplier.bits()));
  const std::uint64_t wide = MaskedX87Chop53::store_f64_masked_chop(MaskedX87Chop53::sub(one, loss));
  return NativeF32Bits::from_bits(MaskedX87Chop53::store_f32_masked_chop(MaskedX87Chop53::load_f64(wide)));
}

std::int32_t HouseCostFactors::onyx_adjust(std::int32_t cost, std::size_t category, NativeF64Bits multiplier) const {
  return priced(cost, onyx_factory_plant(category, multiplier), cost_mult[category]);
}

}  // namespace rules::country_rules
