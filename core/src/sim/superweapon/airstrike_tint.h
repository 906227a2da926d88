#pragma once

// The pulse of a structure an airstrike has marked as its target.

#include <cstdint>
#include <string_view>

#include "sim/components/timer.h"

namespace sim::superweapon::airstrike_tint {

struct AirstrikeTintState {
  // The mark.
  timer::CdTimer timer;
  // The length of the current stage.
  timer::CdTimer tint_timer;
  // 0 to 10.
  std::uint8_t tint_stage = 0;
  friend constexpr bool operator==(const AirstrikeTintState&, const AirstrikeTintState&) = default;

  static constexpr std::string_view kSavedName = "AirstrikeTintState";
  template <class V>
  void fields(V& v) {
    v.field("timer", timer);
    v.field("tint_timer", tint_timer);
    v.field("tint_stage", tint_stage);
  }
};

}  // namespace sim::superweapon::airstrike_tint
