/*
 * Keeps a pending amount and an unsigned deadline as plain saved data; nothing here counts down or
 * clears either, so code using the record must do both.
 */
#pragma once

// The bounty shown over a destroyed object.

#include <cstdint>
#include <string_view>

namespace sim::bounty {

struct BountyDisplayState {
  std::int32_t pending = 0;
  std::uint32_t deadline = 0;
  friend bool operator==(const BountyDisplayState&, const BountyDisplayState&) = default;

  static constexpr std::string_view kSavedName = "BountyDisplayState";
  template <class V>
  void fields(V& v) {
    v.field("pending", pending);
    v.field("deadline", deadline);
  }
};

}  // namespace sim::bounty
