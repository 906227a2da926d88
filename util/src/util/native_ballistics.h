#pragma once

// The retail ballistic arithmetic of arcing projectiles: the gravity an arc
// uses, the launch speed for a range and whether a speed reaches a target,
// with the x87 emulation and the retail square-root table.

#include <cstdint>

#include "util/native_x87.h"

namespace util::native_ballistics {

// Tag 0: the retail rules' integer gravity; any other tag: the Helios
// extension's double gravity of the projectile.
struct GravitySetting {
  std::uint32_t tag = 0;
  std::int32_t integer_gravity = 0;
  native_x87::NativeF64Bits double_gravity;

  static GravitySetting integer(std::int32_t gravity) { return GravitySetting{0, gravity, {}}; }
  static GravitySetting helios(native_x87::NativeF64Bits gravity) { return GravitySetting{1, 0, gravity}; }
};

// A floating projectile falls at half gravity.
native_x87::X87Value ballistic_gravity(const GravitySetting& setting, bool floater);
// The table root of 1.2 x gravity x range, truncated.
std::int32_t ballistic_launch_speed(std::int32_t range, const GravitySetting& setting, bool floater);
bool ballistic_can_reach(std::int32_t speed, std::int32_t distance, std::int32_t height, const GravitySetting& setting,
                         bool floater);

}  // namespace util::native_ballistics
