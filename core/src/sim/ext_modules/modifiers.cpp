/*
 * Checks, stores and applies the speed factor that a module may put on an object, keeping it as
 * raw bits so that the value read back is exactly the one set.
 */
#include "sim/ext_modules/modifiers.h"

#include <bit>
#include <cmath>

namespace sim::ext_modules::modifiers {

namespace {

constexpr double kSpeedFactorLimit = 2147483648.0;

}  // namespace

util::Result<void> check_speed_factor(double factor) {
  // NaN compares false with the limit, so isfinite has to refuse it.
  if (!std::isfinite(factor) || std::fabs(factor) > kSpeedFactorLimit) {
    return util::fail("speed factor must be a finite number of magnitude at most 2147483648");
  }
  return {};
}

util::Result<void> ModifierTerms::set_speed_factor(double factor) {
  if (auto checked = check_speed_factor(factor); !checked) return checked;
  speed = util::native_x87::NativeF64Bits::from_bits(std::bit_cast<std::uint64_t>(factor));
  return {};
}

std::optional<double> ModifierTerms::applied(std::uint32_t kind, double base) const {
  // No value means unmodified, which a caller can tell from a factor of 1.
  if (kind != kSpeedTerm || !speed) return std::nullopt;
  return std::bit_cast<double>(speed->bits()) * base;
}

}  // namespace sim::ext_modules::modifiers
