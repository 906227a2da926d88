/*
 * Defines small value types for a unit's navigation target, path, speed and path timers. Each
 * compares by value and hands its members, by name and in declared order, to a visitor through
 * fields, so a new member has to be added there as well to be visited. The target is a variant,
 * whose alternatives are named for the save codec at the end.
 */
#pragma once

// Movement components that the object record carries.

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "sim/timer.h"
#include "util/native_x87.h"

#include <array>
#include <string_view>

#include "util/save_codec/forms.h"

namespace sim::components {

// The bit pattern of the double 1.0: the biased exponent 1023 (0x3FF) above an all-zero fraction.
inline constexpr std::uint64_t kF64One = 0x3FF0000000000000;

// A default-made NavTargetRef holds this type at 0,0, which looks like a real cell, so "no target"
// has to be expressed outside the variant.
struct NavCell {
  std::uint16_t rx = 0;
  std::uint16_t ry = 0;
  friend bool operator==(const NavCell&, const NavCell&) = default;

  static constexpr std::string_view kSavedName = "NavCell";
  template <class V>
  void fields(V& v) {
    v.field("rx", rx);
    v.field("ry", ry);
  }
};
// Holds an id and not a pointer, so it neither owns the object nor shows whether it still exists.
struct NavObject {
  std::uint64_t id = 0;
  friend bool operator==(const NavObject&, const NavObject&) = default;

  static constexpr std::string_view kSavedName = "NavObject";
  template <class V>
  void fields(V& v) {
    v.field("id", id);
  }
};
// Variant 0 a cell, 1 an object.
using NavTargetRef = std::variant<NavCell, NavObject>;

struct FootPathQueue {
  // One step per byte: 0 to 7 pick a neighbour offset, and larger values end the walk.
  std::vector<std::uint8_t> directions;
  // Index of the live step in directions; at or past the end, no step is live.
  std::uint16_t cursor = 0;
  std::optional<std::pair<std::int16_t, std::int16_t>> reference_cell;
  friend bool operator==(const FootPathQueue&, const FootPathQueue&) = default;

  static constexpr std::string_view kSavedName = "FootPathQueue";
  template <class V>
  void fields(V& v) {
    v.field("directions", directions);
    v.field("cursor", cursor);
    v.field("reference_cell", reference_cell);
  }
};

struct FootSpeedState {
  util::native_x87::NativeF64Bits applied_fraction;
  // Starts at 1.0, so multiplying by it changes nothing until another value is set.
  util::native_x87::NativeF64Bits crate_multiplier = util::native_x87::NativeF64Bits::from_bits(kF64One);
  bool crush_slowdown = false;
  bool attached = false;
  bool limpeted = false;
  friend bool operator==(const FootSpeedState&, const FootSpeedState&) = default;

  static constexpr std::string_view kSavedName = "FootSpeedState";
  template <class V>
  void fields(V& v) {
    v.field("applied_fraction", applied_fraction);
    v.field("crate_multiplier", crate_multiplier);
    v.field("crush_slowdown", crush_slowdown);
    v.field("attached", attached);
    v.field("limpeted", limpeted);
  }
};

struct FootPathRuntime {
  timer::CdTimer movement_timer;
  timer::CdTimer blocked_timer;
  bool path_blocked = false;
  std::uint32_t retries_left = 0;
  std::uint8_t scold_latch = 0;
  friend bool operator==(const FootPathRuntime&, const FootPathRuntime&) = default;

  static constexpr std::string_view kSavedName = "FootPathRuntime";
  template <class V>
  void fields(V& v) {
    v.field("movement_timer", movement_timer);
    v.field("blocked_timer", blocked_timer);
    v.field("path_blocked", path_blocked);
    v.field("retries_left", retries_left);
    v.field("scold_latch", scold_latch);
  }
};

}  // namespace sim::components

template <>
struct util::save_codec::VariantForm<sim::components::NavTargetRef> {
  // Names pair with the variant's alternatives by position, so both lists must be reordered
  // together.
  static constexpr std::string_view kName = "NavTargetRef";
  static constexpr std::array<VariantInfo, 2> kVariants = {
      {{"Cell", VariantKind::Struct}, {"Object", VariantKind::Struct}}};
};
