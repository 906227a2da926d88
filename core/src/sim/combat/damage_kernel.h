#pragma once

// The warhead kernel: the damage one hit deals at a distance from the
// epicentre, after the falloff of the warhead's spread and its multiplier
// against the victim's armour. All arithmetic is the x87 emulation at 53 bits
// with truncation, in the retail engine's order.

#include <array>
#include <cstdint>
#include <optional>

#include "util/native_x87.h"

namespace sim::combat::damage_kernel {

using util::native_x87::NativeF32Bits;
using util::native_x87::NativeF64Bits;

// Negative damage (healing) reaches only receivers this close to the
// epicentre, in leptons (strictly below).
inline constexpr std::int32_t kHealingReach = 8;

struct WarheadFalloff {
  NativeF64Bits multiplier;  // the warhead's Verses against the armour
  NativeF64Bits cell_spread;
  NativeF64Bits percent_at_max;
};

// The spread in leptons: the cell spread rounded to the nearest single, times
// 256, truncated.
std::int32_t spread_leptons(NativeF64Bits cell_spread);

// 0 for damage 0 or with `no_damage`; a negative damage is kept below
// kHealingReach leptons and is 0 beyond. Otherwise, with D the damage and P
// the damage times the percent at max (rounded to the nearest single), both
// stored as singles, and S the spread in leptons: when P differs from D and S
// is not 0, trunc((D - P) * (S - distance) / S + P), not below 0; then times
// the multiplier, truncated, and at most `max_damage`.
std::int32_t apply_warhead_damage(std::int32_t damage, const WarheadFalloff& warhead, std::int32_t distance,
                                  bool no_damage, std::int32_t max_damage);

inline constexpr std::uint64_t kF64One = 0x3FF0000000000000ull;

// The attacker's multipliers of a weapon's damage.
struct FireDamageInput {
  // The VeteranCombat rule when the attacker's rank grants firepower.
  std::optional<NativeF64Bits> veteran_firepower = std::nullopt;
  // Garrison, bunker and open-topped multipliers, applied last in order.
  std::array<std::optional<NativeF32Bits>, 3> stance_multipliers{};
  NativeF64Bits house_firepower = NativeF64Bits::from_bits(kF64One);
  NativeF64Bits object_firepower = NativeF64Bits::from_bits(kF64One);
  NativeF64Bits module_firepower = NativeF64Bits::from_bits(kF64One);
};

// The damage a weapon carries: 0 when `zeroed`; a damage of at least 1 is
// multiplied by the house and object firepower (x87), then by the module
// term in native double (NaN or outside the 32-bit range: -2^31), then by the
// veteran firepower; the stance multipliers apply whatever the damage.
std::int32_t fire_damage(std::int32_t damage, bool zeroed, const FireDamageInput& input);

}  // namespace sim::combat::damage_kernel
