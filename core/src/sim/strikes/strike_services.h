#pragma once

// What the disk-laser and ion-blast steps hand to the roles they reach
// (weapons and damage, animations, houses, the map substrate, the frame's
// events): the drawn laser segments and the strike list's entries.

#include <array>
#include <cstdint>

#include "rules/ini_value.h"
#include "sim/intern/intern.h"
#include "util/native_x87.h"

namespace sim::world::strike_services {

using Coord = std::array<std::int32_t, 3>;

// One drawn laser segment.
struct LaserBeam {
  Coord from{};
  Coord to{};
  rules::ini_value::Rgb inner{};
  rules::ini_value::Rgb outer{};
  rules::ini_value::Rgb outer_spread{};
  // Frames the segment stays drawn.
  std::int32_t duration = 0;
  util::native_x87::NativeF64Bits factor;
  friend bool operator==(const LaserBeam&, const LaserBeam&) = default;
};

// One entry of the frame's strike list.
struct Strike {
  std::int32_t damage = 0;
  intern::InternedId warhead;
  Coord at{};
  friend bool operator==(const Strike&, const Strike&) = default;
};

// The frame event of kind 20, appended after the disk-laser walk.
inline constexpr std::uint8_t kDiskLasersDoneEvent = 20;
// The land type of water (detonation_anim::land_at).
inline constexpr std::int32_t kWaterLand = 2;

}  // namespace sim::world::strike_services
