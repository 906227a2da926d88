#pragma once

// A type's jumpjet flight parameters and the overrides extensions lay on them.

#include <cstdint>
#include <optional>

#include "util/native_x87.h"

namespace rules::ini_parser {
class IniSection;
}

namespace rules::jumpjet_params {

using util::native_x87::NativeF32Bits;

// The integer speed in 16.16 fixed point, saturated to 32 bits.
std::int32_t fixed_speed(std::int32_t speed);

struct JumpjetParams {
  std::int32_t turn_rate = 4;
  std::int32_t speed = 14 << 16;
  NativeF32Bits climb = NativeF32Bits::from_bits(0x40A00000u);  // 5.0
  NativeF32Bits crash = NativeF32Bits::from_bits(0x40A00000u);  // 5.0
  std::int32_t height = 500;
  NativeF32Bits acceleration = NativeF32Bits::from_bits(0x40000000u);  // 2.0
  NativeF32Bits wobbles = NativeF32Bits::from_bits(0x3E19999Au);       // the float nearest 0.15
  std::int32_t deviation = 40;
  bool no_wobbles = false;

  static JumpjetParams from_ini_section(const ini_parser::IniSection& section);
  friend bool operator==(const JumpjetParams&, const JumpjetParams&) = default;
};

struct JumpjetOverride {
  std::optional<std::int32_t> turn_rate;
  std::optional<std::int32_t> speed;  // the integer speed
  std::optional<NativeF32Bits> climb;
  std::optional<NativeF32Bits> crash;
  std::optional<std::int32_t> height;
  std::optional<NativeF32Bits> acceleration;
  std::optional<NativeF32Bits> wobbles;
  std::optional<std::int32_t> deviation;
  std::optional<bool> no_wobbles;

  // Replaces each parameter whose override is present.
  void apply_to(JumpjetParams& params) const;
  friend bool operator==(const JumpjetOverride&, const JumpjetOverride&) = default;
};

}  // namespace rules::jumpjet_params
