/*
 * A timer value and an active flag, stored separately and compared together by value.
 */
#pragma once

// Berserk state.

#include <cstdint>

namespace sim::combat::damage {

struct BerserkState {
  std::int32_t timer = 0;
  bool active = false;
  friend bool operator==(const BerserkState&, const BerserkState&) = default;
};

}  // namespace sim::combat::damage
