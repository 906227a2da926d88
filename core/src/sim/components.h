#pragma once

// Movement components that the object record carries.

#include <cstdint>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "sim/timer.h"
#include "util/native_x87.h"

namespace sim::components {

inline constexpr std::uint64_t kF64One = 0x3FF0000000000000;

struct NavCell {
  std::uint16_t rx = 0;
  std::uint16_t ry = 0;
  friend bool operator==(const NavCell&, const NavCell&) = default;
};
struct NavObject {
  std::uint64_t id = 0;
  friend bool operator==(const NavObject&, const NavObject&) = default;
};
// Variant 0 a cell, 1 an object.
using NavTargetRef = std::variant<NavCell, NavObject>;

struct FootPathQueue {
  std::vector<std::uint8_t> directions;
  std::uint16_t cursor = 0;
  std::optional<std::pair<std::int16_t, std::int16_t>> reference_cell;
  friend bool operator==(const FootPathQueue&, const FootPathQueue&) = default;
};

struct FootSpeedState {
  util::native_x87::NativeF64Bits applied_fraction;
  util::native_x87::NativeF64Bits crate_multiplier = util::native_x87::NativeF64Bits::from_bits(kF64One);
  bool crush_slowdown = false;
  bool attached = false;
  bool limpeted = false;
  friend bool operator==(const FootSpeedState&, const FootSpeedState&) = default;
};

struct FootPathRuntime {
  timer::CdTimer movement_timer;
  timer::CdTimer blocked_timer;
  bool path_blocked = false;
  std::uint32_t retries_left = 0;
  std::uint8_t scold_latch = 0;
  friend bool operator==(const FootPathRuntime&, const FootPathRuntime&) = default;
};

}  // namespace sim::components
