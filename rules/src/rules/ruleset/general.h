#pragma once

// The general rules record: only the values that a cold rules registry
// copies from its default are declared so far.

#include <array>
#include <cstdint>
#include <vector>

#include "rules/ruleset.h"
#include "rules/ruleset/sections.h"
#include "rules/threat_coefficients.h"
#include "util/native_x87.h"

namespace rules::ruleset::general {

using util::native_x87::NativeF64Bits;

// 4.0 and 0.05 (the nearest doubles), the defaults of a field sequence
// that ends early.
constexpr NativeF64Bits default_shroud_rate() { return NativeF64Bits::from_bits(0x4010000000000000ull); }
constexpr NativeF64Bits default_fog_rate() { return NativeF64Bits::from_bits(0x3FA999999999999Aull); }

struct GeneralRules {
  threat_coefficients::ThreatCoefficients threat_coefficients;
  bool shroud_grow = false;
  NativeF64Bits shroud_rate = default_shroud_rate();
  NativeF64Bits fog_rate = default_fog_rate();
  double missile_rot_var = 0.25;
  NativeF64Bits charge_to_drain_ratio = NativeF64Bits::from_bits(0x4008000000000000ull);  // 3.0
  NativeF64Bits unit_repair_rate = NativeF64Bits::from_bits(0x3F90624DD2F1A9FCull);       // 0.016
  NativeF64Bits infantry_repair_rate = NativeF64Bits::from_bits(0x3F90624DD2F1A9FCull);   // 0.016
  NativeF64Bits patrol_scan_minutes = NativeF64Bits::from_bits(0x3F90624DD2F1A9FCull);    // 0.016
  std::array<std::int32_t, 3> class_extra_lights{};
  std::int32_t gravity = 3;
  std::int32_t tree_strength = 25;
  std::int32_t wind_direction = -1;
  std::int32_t missile_safety_altitude = 500;
  std::int32_t parachute_max_fall_rate = -3;
  std::int32_t no_parachute_max_fall_rate = -100;
  std::int32_t infantry_repair_step = 1;
  std::int32_t talk_bubble_time = 300;
  std::int32_t drain_money_frame_delay = 100;
  std::int32_t drain_money_amount = 0;
  std::int32_t drop_zone_radius = 1024;
  bool attack_cursor_on_disguise = false;
  bool allow_shrouded_subterannean_moves = false;
  bool comp_easy_bonus = true;
  std::array<std::uint8_t, 3> line_trail_override{};
  std::array<std::uint8_t, 3> chrono_beam_color{};
  std::vector<std::int32_t> ai_hate_delays;
  SpotlightRules spotlight;
  std::array<sections::DifficultyRules, 3> difficulty_rows{};
};

}  // namespace rules::ruleset::general
