#include "rules/threat_coefficients.h"

#include "rules/ini_parser.h"

namespace rules::threat_coefficients {

namespace {

using util::native_x87::NativeF64Bits;

constexpr std::uint64_t kMagnitude = 0x7FFFFFFFFFFFFFFFull;
constexpr std::uint64_t kExponent = 0x7FF0000000000000ull;

// Zero of either sign, an infinity or a NaN: a coefficient the type leaves
// to the general default.
constexpr bool unset(NativeF64Bits value) {
  return (value.bits() & kMagnitude) == 0 || (value.bits() & kExponent) == kExponent;
}

}  // namespace

void ThreatCoefficients::read_defaults(const ini_parser::IniSection& general) {
  for (std::size_t i = 0; i < values.size(); ++i) values[i] = general.read_double_bits(kDefaultKeys[i], values[i]);
}

void ThreatCoefficients::read_type(const ini_parser::IniSection& section, const ThreatCoefficients& defaults) {
  for (std::size_t i = 0; i < values.size(); ++i) {
    const NativeF64Bits fallback = unset(values[i]) ? defaults.values[i] : values[i];
    values[i] = section.read_double_bits(kTypeKeys[i], fallback);
  }
}

}  // namespace rules::threat_coefficients
