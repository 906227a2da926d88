#pragma once

// The ice growth and breaking rules of the general rules, and the 16.16
// fixed-point conversion of their weights.

#include <cstdint>
#include <string>
#include <vector>

#include "util/native_x87.h"

namespace rules::ice_rules {

struct IceRules {
  // "IceCrackSounds", filled by the sound reference binding.
  std::vector<std::string> ice_crack_sounds;
  util::native_x87::NativeF64Bits growth_rate =
      util::native_x87::NativeF64Bits::from_bits(0x3FF0000000000000ull);  // 1.0
  std::int32_t solidify_frame_time = 500;
  std::int32_t cracking_weight = 2 << 16;
  std::int32_t breaking_weight = 4 << 16;
  friend bool operator==(const IceRules&, const IceRules&) = default;
};

// The real narrowed to a single rounding to nearest, then times 65536
// rounded to nearest with ties to even, saturating at the signed 32-bit
// limits (a NaN gives 0).
std::int32_t weight(double value);

// The fixed-point step of weight on a single's bits.
std::int32_t fixed_from_f32_bits(std::uint32_t bits);

}  // namespace rules::ice_rules
