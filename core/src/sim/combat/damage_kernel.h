#pragma once

// The warhead kernel: the damage one hit deals at a distance from the
// epicentre, after the falloff of the warhead's spread and its multiplier
// against the victim's armour. All arithmetic is the x87 emulation at 53 bits
// with truncation, in the retail engine's order.

#include <cstdint>

#include "util/native_x87.h"

namespace sim::combat::damage_kernel {

using util::native_x87::NativeF64Bits;

// Negative damage (healing) reaches only receivers this close to the
// epicentre, in leptons (strictly below).
inline constexpr std::int32_t kHealingReach = 8;

struct WarheadFalloff {
  NativeF64Bits multiplier;  // the warhead's Verses against the armour
  NativeF64Bits cell_spread;
  NativeF64Bits percent_at_max;
};

// 0 for damage 0 or with `no_damage`; a negative damage is kept below
// kHealingReach leptons and is 0 beyond; otherwise, when the spread is above
// 0, (d - d*p) * (s*256 - distance) / (s*256) + d*p, not below 0, then times
// the multiplier, truncated, and at most `max_damage`.
std::int32_t apply_warhead_damage(std::int32_t damage, const WarheadFalloff& warhead, std::int32_t distance,
                                  bool no_damage, std::int32_t max_damage);

}  // namespace sim::combat::damage_kernel
