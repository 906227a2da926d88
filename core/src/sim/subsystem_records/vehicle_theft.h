/*
 * Remembers the driver of a vehicle in a nested record, with flags for what has happened to that
 * driver since. Both are plain values, so copying the state copies the driver as well.
 */
#pragma once

// What a vehicle knows of its driver.

#include <cstdint>
#include <optional>
#include <string_view>

#include "util/native_x87.h"

namespace sim::vehicle_theft {

struct CapturedDriver {
  std::optional<std::uint32_t> owner;
  // Starts at -1, which keeps an unset health apart from a health of 0.
  std::int32_t health = -1;
  util::native_x87::NativeF32Bits experience;
  friend bool operator==(const CapturedDriver&, const CapturedDriver&) = default;

  static constexpr std::string_view kSavedName = "CapturedDriver";
  template <class V>
  void fields(V& v) {
    v.field("owner", owner);
    v.field("health", health);
    v.field("experience", experience);
  }
};

struct VehicleDriverState {
  // Present even when nothing was captured; it then holds its defaults, no owner and health -1.
  CapturedDriver captured;
  bool killed = false;
  bool survivors_handled = false;
  bool vehicle_seek = false;
  friend bool operator==(const VehicleDriverState&, const VehicleDriverState&) = default;

  static constexpr std::string_view kSavedName = "VehicleDriverState";
  template <class V>
  void fields(V& v) {
    v.field("captured", captured);
    v.field("killed", killed);
    v.field("survivors_handled", survivors_handled);
    v.field("vehicle_seek", vehicle_seek);
  }
};

}  // namespace sim::vehicle_theft
