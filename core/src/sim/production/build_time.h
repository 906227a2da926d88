#pragma once

// The build time of an object in frames, in the retail engine's 53-bit
// truncating x87 arithmetic, and the Onyx variant with its per-type
// overrides.

#include <cstdint>
#include <optional>

#include "util/native_x87.h"

namespace sim::production::build_time {

using util::native_x87::NativeF32Bits;
using util::native_x87::NativeF64Bits;

struct BuildTimeInputs {
  NativeF64Bits build_speed;
  NativeF64Bits wall_coefficient;
  std::int32_t cost = 0;
  NativeF32Bits country_multiplier;
  NativeF32Bits type_multiplier;
  std::int32_t power_output = 0;
  std::int32_t power_drain = 0;
  NativeF32Bits low_power_penalty;
  NativeF32Bits min_low_power;
  NativeF32Bits max_low_power;
  std::int32_t factory_count = 0;
  NativeF32Bits multiple_factory;
  bool wall_speed_applies = false;
};

// A type's Onyx build-time overrides; each absent one takes the retail
// input.
struct OnyxBuildTime {
  std::optional<std::int32_t> cost;
  std::optional<NativeF64Bits> speed;
  std::optional<NativeF64Bits> low_power_penalty;
  std::optional<NativeF64Bits> min_low_power;
  std::optional<NativeF64Bits> max_low_power;
  std::optional<NativeF64Bits> multiple_factory;
};

// The retail formula.
std::int32_t time_to_build(const BuildTimeInputs& in);
// The Onyx formula over the same inputs.
std::int32_t onyx_time_to_build(const BuildTimeInputs& in, const OnyxBuildTime& onyx);
// trunc(speed × cost / 1000 × 900), left to right.
std::int32_t onyx_type_build_time(std::int32_t cost, NativeF64Bits speed);
// A house's 16.16 build-time scale over a time: 0 for a negative product,
// else the product shifted right by 16, at most 2147483647. A scale of
// exactly 1.0 changes nothing.
std::int32_t apply_house_scale(std::int32_t time, std::int64_t scale);

}  // namespace sim::production::build_time
