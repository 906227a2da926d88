#pragma once

// An object's place: its cell, its offset inside the cell and its height.

#include <cstdint>
#include <optional>
#include <string_view>

#include <array>
#include <string_view>

#include "util/save_codec/forms.h"

namespace sim::movement::ground_pose {

// A signed 16.16 fixed-point value kept as its raw bits.
struct FixedI32 {
  std::int32_t bits = 0;

  static constexpr FixedI32 from_int(std::int32_t whole) {
    return FixedI32{static_cast<std::int32_t>(static_cast<std::uint32_t>(whole) << 16)};
  }
  constexpr std::int32_t whole() const { return bits >> 16; }
  friend constexpr bool operator==(FixedI32, FixedI32) = default;
};

struct Position {
  std::uint16_t rx = 0;
  std::uint16_t ry = 0;
  std::uint8_t z = 0;
  std::optional<std::int32_t> exact_z_leptons;
  // Lepton offsets inside the cell (256 leptons to a cell).
  FixedI32 sub_x;
  FixedI32 sub_y;

  friend bool operator==(const Position&, const Position&) = default;

  static constexpr std::string_view kSavedName = "Position";
  template <class V>
  void fields(V& v) {
    v.field("rx", rx);
    v.field("ry", ry);
    v.field("z", z);
    v.field("exact_z_leptons", exact_z_leptons);
    v.field("sub_x", sub_x);
    v.field("sub_y", sub_y);
  }
};

}  // namespace sim::movement::ground_pose

// Saved as its raw bits.
template <>
struct util::save_codec::NewtypeForm<sim::movement::ground_pose::FixedI32> {
  static constexpr std::string_view kName = "FixedI32";
  using Inner = std::int32_t;
  static Inner get(const sim::movement::ground_pose::FixedI32& v) { return v.bits; }
  static void set(sim::movement::ground_pose::FixedI32& v, Inner inner) { v.bits = inner; }
};
