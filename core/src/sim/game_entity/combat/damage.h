/*
 * Holds a timer count and an active flag, zero and false by default, compared and handed to a
 * visitor together.
 */
#pragma once

// Berserk state.

#include <cstdint>
#include <string_view>

namespace sim::combat::damage {

struct BerserkState {
  std::int32_t timer = 0;
  bool active = false;
  friend bool operator==(const BerserkState&, const BerserkState&) = default;

  static constexpr std::string_view kSavedName = "BerserkState";
  template <class V>
  void fields(V& v) {
    v.field("timer", timer);
    v.field("active", active);
  }
};

}  // namespace sim::combat::damage
