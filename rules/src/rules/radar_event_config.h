#pragma once

// The radar event settings of the rules' "General" section.

#include <cstdint>

#include "rules/ini_parser.h"
#include "util/native_x87.h"

namespace rules::radar_event_config {

using util::native_x87::NativeF32Bits;

// Two readers take one group each; both groups hold the same values.
struct RadarEventConfig {
  std::int32_t min_radius = 5;
  NativeF32Bits speed = NativeF32Bits::from_bits(0x3F800000);           // 1.0
  NativeF32Bits rotation_speed = NativeF32Bits::from_bits(0x3DCCCCCD);  // 0.1
  NativeF32Bits color_speed = NativeF32Bits::from_bits(0x3D4CCCCD);     // 0.05
  std::int32_t second_min_radius = 5;
  NativeF32Bits second_rotation_speed = NativeF32Bits::from_bits(0x3DCCCCCD);
  NativeF32Bits second_color_speed = NativeF32Bits::from_bits(0x3D4CCCCD);

  static RadarEventConfig from_ini(const ini_parser::IniFile& rules);
  friend bool operator==(const RadarEventConfig&, const RadarEventConfig&) = default;
};

}  // namespace rules::radar_event_config
