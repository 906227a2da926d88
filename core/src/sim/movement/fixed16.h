#pragma once

// A signed 16.16 fixed-point value kept as its raw bits, saved as a record
// of its one field `bits`.

#include <cstdint>
#include <string_view>

namespace sim::movement::ground_pose {

struct FixedI32 {
  std::int32_t bits = 0;

  static constexpr FixedI32 from_int(std::int32_t whole) {
    return FixedI32{static_cast<std::int32_t>(static_cast<std::uint32_t>(whole) << 16)};
  }
  constexpr std::int32_t whole() const { return bits >> 16; }
  friend constexpr bool operator==(FixedI32, FixedI32) = default;

  static constexpr std::string_view kSavedName = "FixedI32";
  template <class V>
  void fields(V& v) {
    v.field("bits", bits);
  }
};

}  // namespace sim::movement::ground_pose
