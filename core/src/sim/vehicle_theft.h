/*
 * Plain per-vehicle records compared field by field: a driver snapshot, by default without owner
 * or experience and at health -1, nested in a state that adds three flags, initially false.
 */
#pragma once

// What a vehicle knows of its driver.

#include <cstdint>
#include <optional>

#include "util/native_x87.h"

namespace sim::vehicle_theft {

struct CapturedDriver {
  std::optional<std::uint32_t> owner;
  std::int32_t health = -1;
  util::native_x87::NativeF32Bits experience;
  friend bool operator==(const CapturedDriver&, const CapturedDriver&) = default;
};

struct VehicleDriverState {
  CapturedDriver captured;
  bool killed = false;
  bool survivors_handled = false;
  bool vehicle_seek = false;
  friend bool operator==(const VehicleDriverState&, const VehicleDriverState&) = default;
};

}  // namespace sim::vehicle_theft
