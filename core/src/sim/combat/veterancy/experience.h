#pragma once

// Experience: ranks, the gain of a kill and the speed a rank gives a mover.

#include <cstdint>
#include <optional>

#include "util/native_x87.h"

namespace sim::combat::veterancy {

// 2 elite (v at or above 2.0), 1 veteran (at or above 1.0), 0 rookie; a NaN
// is a rookie.
std::uint8_t rank_level(util::native_x87::NativeF32Bits raw);

// v + points / (cost x ratio) in the x87 emulation, the cap when the sum is
// not below it, stored as a single with truncation.
util::native_x87::NativeF32Bits accumulate(util::native_x87::NativeF32Bits v, std::int32_t cost, std::int32_t points,
                                           util::native_x87::NativeF64Bits ratio, util::native_x87::NativeF64Bits cap);

// The experience-gained figure of a change: trunc(new x 100) - trunc(old x
// 100), in native double on the singles.
std::int64_t experience_gain(util::native_x87::NativeF32Bits before, util::native_x87::NativeF32Bits after);

// The inputs of a mover's speed by rank.
struct MoverSpeedInput {
  // The rules' speed (the Speed key's value).
  std::int32_t rules_speed = 0;
  std::uint8_t locomotor_kind = 0;
  bool has_type = false;
  // The mover's rank grants the speed ability.
  bool veteran_speed = false;
  // The limpets' speed factor of a Unit carrying limpets.
  std::optional<util::native_x87::NativeF32Bits> limpet_factor = std::nullopt;
  util::native_x87::NativeF32Bits type_factor = util::native_x87::NativeF32Bits::from_bits(0x3F800000u);
  util::native_x87::NativeF64Bits caller_factor = util::native_x87::NativeF64Bits::from_bits(0x3FF0000000000000ull);
  util::native_x87::NativeF64Bits veteran_speed_rule = util::native_x87::NativeF64Bits::from_bits(0);
};

// The speed in 16.16 leptons per second at 15 frames a second: the rules'
// speed in leptons per frame; for a typed mover whose locomotor is not kind
// 3, 6 or 7 times the limpet factor, the two type factors and VeteranSpeed
// when they apply; then 15 x s saturated: at or above 65536 the maximum,
// below -32768 the minimum.
std::int32_t mover_speed_leptons_per_second(const MoverSpeedInput& input);

}  // namespace sim::combat::veterancy
