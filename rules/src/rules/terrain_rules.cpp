/*
 * Holds the speed costs and flags of the land types and fills them from INI passes. A cost is read
 * as a double, clamped, and kept as the bits of a single; the lookups pick it by speed type and
 * widen it again for use as a multiplier. Comparisons and conversions go through the masked x87
 * helpers instead of the host's own floating point, so results depend on exact bit patterns. The
 * table starts with zero costs, and each pass replaces whole rows.
 */
#include "rules/terrain_rules.h"

#include <fmt/format.h>

#include <bit>

#include "rules/ini_parser.h"
#include "util/ascii.h"

namespace rules::terrain_rules {

namespace {

using util::native_x87::MaskedX87Chop53;
using util::native_x87::MaskedX87Ordering;

constexpr std::uint32_t kF32One = 0x3F800000u;
constexpr std::uint64_t kF64One = 0x3FF0000000000000ull;
constexpr std::uint64_t kF64OnePercent = 0x3F847AE147AE147Bull;  // the double nearest 0.01

// Terrain codes 0 to 15 of the tiles.
constexpr std::array<LandType, 16> kTmpTerrainLand = {
    LandType::Clear,    LandType::Ice,   LandType::Ice,   LandType::Ice,   LandType::Ice,   LandType::Tunnel,
    LandType::Railroad, LandType::Rock,  LandType::Rock,  LandType::Water, LandType::Beach, LandType::Road,
    LandType::Road,     LandType::Clear, LandType::Rough, LandType::Rock};

// A cost as read: 1.0 for values at or above 1 (positive infinity too), 0.0
// for NaN and negative infinity, others kept; then stored as a chopped single.
NativeF32Bits clamped_cost(double read) {
  const auto bits = std::bit_cast<std::uint64_t>(read);
  // An exponent of all ones marks NaN and both infinities.
  const bool not_finite = (bits & util::native_x87::kF64ExponentMask) == util::native_x87::kF64ExponentMask;
  const auto order = MaskedX87Chop53::compare(MaskedX87Chop53::load_f64(bits), MaskedX87Chop53::load_f64(kF64One));
  // Non-finite values start at zero, and the next line lifts positive infinity to 1.0 because it
  // compares greater. NaN is unordered and negative infinity is less, so both stay 0.0. Finite
  // negatives are kept.
  std::uint64_t kept = not_finite ? 0 : bits;
  if (order != MaskedX87Ordering::Less && order != MaskedX87Ordering::Unordered) kept = kF64One;
  // Chopping drops the extra bits instead of rounding: 0.6 is stored as 3F199999, where rounding
  // to nearest would give 3F19999A.
  return NativeF32Bits::from_bits(MaskedX87Chop53::store_f32_masked_chop(MaskedX87Chop53::load_f64(kept)));
}

}  // namespace

// Tile codes are not LandType numbers: code 9 gives Water, whose own number is 2.
LandType tmp_terrain_to_land_type(std::uint8_t code) {
  return code < kTmpTerrainLand.size() ? kTmpTerrainLand[code] : LandType::Clear;
}

// The single nearest 0.01 lies just below the double, so a cost read as 0.01 compares as less, not
// equal.
MaskedX87Ordering compare_speed_to_one_percent(NativeF32Bits cost) {
  return MaskedX87Chop53::compare(MaskedX87Chop53::load_f32(cost.bits()), MaskedX87Chop53::load_f64(kF64OnePercent));
}

NativeF64Bits SpeedCostProfile::native_speed_multiplier_for(locomotor_type::SpeedType speed_type) const {
  const NativeF32Bits cost = cost_for_speed_type(speed_type).value_or(NativeF32Bits::from_bits(kF32One));
  const auto order = MaskedX87Chop53::compare(MaskedX87Chop53::load_f32(cost.bits()), MaskedX87Chop53::load_i32(1));
  // Only a definite Greater is capped; an unordered NaN falls through to the widening.
  if (order == MaskedX87Ordering::Greater) return NativeF64Bits::from_bits(kF64One);
  return util::native_x87::widen_f32_to_f64(cost);
}

// A land type without a section keeps zero costs, whereas a section that merely lacks a cost key
// gets 1.0 for it.
TerrainRules TerrainRules::from_ini(const ini_parser::IniFile& ini) {
  TerrainRules rules;
  rules.apply_pass(ini);
  return rules;
}

void TerrainRules::apply_pass(const ini_parser::IniFile& pass) {
  for (std::size_t i = 0; i < kLandTypeCount; ++i) {
    const ini_parser::IniSection* section = pass.section(kLandTypeNames[i]);
    if (section == nullptr) continue;
    // The default is 1.0, not the row's present value. A second pass whose section holds only Foot
    // therefore resets Track and the other costs to 1.0.
    const auto cost = [&](std::string_view key) { return clamped_cost(section->read_double(key, 1.0)); };
    SpeedCostProfile costs;
    costs.hover = cost("Hover");
    costs.foot = cost("Foot");
    costs.track = cost("Track");
    costs.wheel = cost("Wheel");
    costs.float_ = cost("Float");
    costs.amphibious = cost("Amphibious");
    costs.float_beach = cost("FloatBeach");
    costs.winged = NativeF32Bits::from_bits(kF32One);
    // Ground blocking comes from the row number and not the INI, which is what valid_saved_state
    // checks for.
    rows[i] = LandTypeSemantics{section->read_bool("Buildable", false), ground_blocked_row(i), costs};
  }
}

// The position in the name table becomes the enum value, so the two must stay in the same order.
std::optional<LandType> land_type_from_name(std::string_view name) {
  for (std::size_t i = 0; i < kLandTypeNames.size(); ++i) {
    if (util::ascii::equals_ignore_case(name, kLandTypeNames[i])) return static_cast<LandType>(i);
  }
  return std::nullopt;
}

std::optional<NativeF32Bits> SpeedCostProfile::cost_for_speed_type(locomotor_type::SpeedType speed_type) const {
  using S = locomotor_type::SpeedType;
  switch (speed_type) {
    case S::Foot:
      return foot;
    case S::Track:
      return track;
    case S::Wheel:
      return wheel;
    case S::Hover:
      return hover;
    case S::Winged:
      return winged;
    case S::Float:
      return float_;
    case S::Amphibious:
      return amphibious;
    case S::FloatBeach:
      return float_beach;
    default:
      // No value here is read as 1.0 by native_speed_multiplier_for.
      return std::nullopt;
  }
}

namespace {

// Prints the bits as eight hexadecimal digits, so 1.0 gives "Some(3F800000)".
std::string cost_text(const std::optional<NativeF32Bits>& cost) {
  return cost ? fmt::format("Some({:08X})", cost->bits()) : std::string("None");
}

}  // namespace

std::string SpeedCostProfile::debug() const {
  // Doubled braces are how fmt writes a literal brace.
  return fmt::format(
      "SpeedCostProfile {{ foot: {}, track: {}, wheel: {}, float: {}, amphibious: {}, float_beach: {}, hover: {}, "
      "winged: {} }}",
      cost_text(foot), cost_text(track), cost_text(wheel), cost_text(float_), cost_text(amphibious),
      cost_text(float_beach), cost_text(hover), cost_text(winged));
}

std::string LandTypeSemantics::debug() const {
  return fmt::format("LandTypeSemantics {{ buildable: {}, ground_blocked: {}, speed_costs: {} }}", buildable,
                     ground_blocked, speed_costs.debug());
}

std::string TerrainRules::debug() const {
  // Single braces are right here, since this text is appended without passing through fmt.
  std::string text = "TerrainRules { rows: [";
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (i != 0) text += ", ";
    text += rows[i].debug();
  }
  text += "] }";
  return text;
}

std::array<SpeedCostProfile, kLandTypeCount> land_speed_cost_profiles(const TerrainRules* rules) {
  std::array<SpeedCostProfile, kLandTypeCount> profiles{};
  // These profiles have every cost absent, which the multiplier lookup reads as 1.0, unlike the
  // default table's costs of 0.0.
  if (rules == nullptr) return profiles;
  for (std::size_t i = 0; i < kLandTypeCount; ++i) profiles[i] = rules->rows[i].speed_costs;
  return profiles;
}

}  // namespace rules::terrain_rules
