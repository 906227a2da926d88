#pragma once

// Extension-module modifiers of one object.

#include <cstdint>
#include <optional>

#include "util/error.h"
#include "util/native_x87.h"

namespace sim::ext_modules::modifiers {

// The term kind that modifies a mover's speed.
inline constexpr std::uint32_t kSpeedTerm = 2;

// A speed factor is finite and of magnitude at most 2^31, so every product
// with a speed stays a defined double and its conversion to an integer is
// the checked one of the speed code; otherwise "speed factor must be a
// finite number of magnitude at most 2147483648".
util::Result<void> check_speed_factor(double factor);

struct ModifierTerms {
  // The speed factor a module set, as its exact bits; none while no module
  // modifies speed.
  std::optional<util::native_x87::NativeF64Bits> speed;

  // Where a module sets the speed factor: a factor that fails
  // check_speed_factor is refused and the term stays as it was.
  util::Result<void> set_speed_factor(double factor);
  void clear_speed_factor() { speed.reset(); }

  // The terms of `kind` applied to `base` (factor times base in native
  // double precision); none when no term modifies that kind.
  std::optional<double> applied(std::uint32_t kind, double base) const;

  friend bool operator==(const ModifierTerms&, const ModifierTerms&) = default;
};

}  // namespace sim::ext_modules::modifiers
