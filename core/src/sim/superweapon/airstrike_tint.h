#pragma once

// The pulse of a structure an airstrike has marked as its target.

#include <cstdint>

#include "sim/timer.h"

namespace sim::superweapon::airstrike_tint {

struct AirstrikeTintState {
  // The mark.
  timer::CdTimer timer;
  // The length of the current stage.
  timer::CdTimer tint_timer;
  // 0 to 10.
  std::uint8_t tint_stage = 0;
  friend constexpr bool operator==(const AirstrikeTintState&, const AirstrikeTintState&) = default;
};

}  // namespace sim::superweapon::airstrike_tint
