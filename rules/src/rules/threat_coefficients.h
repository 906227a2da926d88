#pragma once

// The AI threat coefficients of a type or of the computer players' defaults.

#include <array>
#include <string_view>

#include "util/native_x87.h"
#include "util/save_codec/forms.h"

namespace rules::threat_coefficients {

// In the order of "MyEffectivenessCoefficient", "TargetEffectivenessCoefficient",
// "TargetSpecialThreatCoefficient", "TargetStrengthCoefficient" and
// "TargetDistanceCoefficient"; exact 64-bit patterns.
struct ThreatCoefficients {
  std::array<util::native_x87::NativeF64Bits, 5> values{};
  friend bool operator==(const ThreatCoefficients&, const ThreatCoefficients&) = default;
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
