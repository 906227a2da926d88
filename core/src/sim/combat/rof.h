/*
 * Holds a countdown timer as a comparable record and hands it to a visitor as one named field.
 */
#pragma once

// The rate-of-fire countdown.

#include "sim/timer.h"

#include <string_view>

namespace sim::combat::rof {

struct RearmTimer {
  timer::CdTimer timer;
  friend bool operator==(const RearmTimer&, const RearmTimer&) = default;

  static constexpr std::string_view kSavedName = "RearmTimer";
  template <class V>
  void fields(V& v) {
    v.field("timer", timer);
  }
};

}  // namespace sim::combat::rof
