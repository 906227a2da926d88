#pragma once

// The Onyx record of a projectile type: what stops it, how it scatters, how
// its image animates and how it splits.

#include <cstdint>
#include <optional>
#include <utility>

#include "rules/ini_parser.h"
#include "util/native_x87.h"

namespace rules::onyx_bullet_type {

using util::native_x87::NativeF64Bits;

struct BulletTypeExtRules {
  std::optional<std::int32_t> ballistic_scatter_min;  // leptons
  std::optional<std::int32_t> ballistic_scatter_max;  // leptons
  NativeF64Bits retarget_accuracy = NativeF64Bits::from_bits(0);
  NativeF64Bits airburst_spread = NativeF64Bits::from_bits(0x3FF8000000000000ull);  // 1.5
  std::int32_t solid_level = 0;
  std::int32_t anim_length = 0;
  bool subject_to_buildings = false;
  bool subject_to_trenches = true;
  bool ignores_firestorm = false;
  bool splits = false;
  bool retarget_self = true;
  std::optional<bool> around_target;

  friend bool operator==(const BulletTypeExtRules&, const BulletTypeExtRules&) = default;

  // The keys over the defaults, every one an Onyx read but "IgnoresFirestorm".
  static BulletTypeExtRules from_section(const ini_parser::IniSection& section);

  // The image frame of facing frame `facing` after `elapsed` frames at `rate`
  // frames a step: with "AnimLength" n above 1, facing × n + (elapsed ÷ rate)
  // mod n in wrapping 32-bit arithmetic (the quotient 0 for a rate of 0 or
  // for the smallest value over -1); else the facing frame.
  std::int32_t rotating_frame(std::int32_t facing, std::int32_t elapsed, std::int32_t rate) const;
  // (least, greatest) scatter in leptons: the Onyx bounds where given, else
  // 0 or half the scatter and the scatter.
  std::pair<std::int32_t, std::int32_t> launch_scatter_bounds(bool zero_minimum, std::int32_t scatter) const;
};

}  // namespace rules::onyx_bullet_type
