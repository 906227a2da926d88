#pragma once

// A signed 16.16 fixed-point value kept as its raw bits, saved as those
// bits under the name "FixedI32".

#include <cstdint>
#include <string_view>

#include "util/save_codec/forms.h"

namespace sim::movement::ground_pose {

struct FixedI32 {
  std::int32_t bits = 0;

  static constexpr FixedI32 from_int(std::int32_t whole) {
    return FixedI32{static_cast<std::int32_t>(static_cast<std::uint32_t>(whole) << 16)};
  }
  constexpr std::int32_t whole() const { return bits >> 16; }
  friend constexpr bool operator==(FixedI32, FixedI32) = default;
};

}  // namespace sim::movement::ground_pose

// A wrapper rather than a record of its `bits`: the JSON forms (the capture
// harness reads positions) keep the bare number.
template <>
struct util::save_codec::NewtypeForm<sim::movement::ground_pose::FixedI32> {
  static constexpr std::string_view kName = "FixedI32";
  using Inner = std::int32_t;
  static Inner get(const sim::movement::ground_pose::FixedI32& v) { return v.bits; }
  static void set(sim::movement::ground_pose::FixedI32& v, Inner inner) { v.bits = inner; }
};
