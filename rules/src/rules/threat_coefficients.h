#pragma once

// The AI threat coefficients of a type or of the computer players' defaults.

#include <array>
#include <string_view>

#include "util/native_x87.h"
#include "util/save_codec/forms.h"

namespace rules::ini_parser {
class IniSection;
}

namespace rules::threat_coefficients {

// The type keys in field order; a general default's key appends "Default".
inline constexpr std::array<std::string_view, 5> kTypeKeys = {
    "MyEffectivenessCoefficient", "TargetEffectivenessCoefficient", "TargetSpecialThreatCoefficient",
    "TargetStrengthCoefficient", "TargetDistanceCoefficient"};
inline constexpr std::array<std::string_view, 5> kDefaultKeys = {
    "MyEffectivenessCoefficientDefault", "TargetEffectivenessCoefficientDefault",
    "TargetSpecialThreatCoefficientDefault", "TargetStrengthCoefficientDefault", "TargetDistanceCoefficientDefault"};

// In the order of kTypeKeys; exact 64-bit patterns.
struct ThreatCoefficients {
  std::array<util::native_x87::NativeF64Bits, 5> values{};
  friend bool operator==(const ThreatCoefficients&, const ThreatCoefficients&) = default;

  util::native_x87::NativeF64Bits my_effectiveness() const { return values[0]; }
  util::native_x87::NativeF64Bits target_effectiveness() const { return values[1]; }
  util::native_x87::NativeF64Bits target_special_threat() const { return values[2]; }
  util::native_x87::NativeF64Bits target_strength() const { return values[3]; }
  util::native_x87::NativeF64Bits target_distance() const { return values[4]; }

  // The general record: each default key of one pass's [General] replaces
  // its value; a missing key keeps it.
  void read_defaults(const ini_parser::IniSection& general);
  // A type's record: each type key read over the current value, or over the
  // general default where the current value is 0 or not finite.
  void read_type(const ini_parser::IniSection& section, const ThreatCoefficients& defaults);
};

}  // namespace rules::threat_coefficients

// Saved as the five patterns, 40 bytes, with nothing around them.
template <>
struct util::save_codec::NewtypeForm<rules::threat_coefficients::ThreatCoefficients> {
  static constexpr std::string_view kName = "ThreatCoefficients";
  using Inner = std::array<util::native_x87::NativeF64Bits, 5>;
  static Inner get(const rules::threat_coefficients::ThreatCoefficients& v) { return v.values; }
  static void set(rules::threat_coefficients::ThreatCoefficients& v, Inner inner) { v.values = inner; }
};
