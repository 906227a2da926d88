#pragma once

// Which frame of its body image a building shows: healthy or damaged,
// empty or garrisoned, its construction stage, a gate's stage, the fixed
// frame of fences and firestorm walls; and when its animations switch to
// their damaged forms.

#include <array>
#include <cstdint>
#include <optional>
#include <utility>

#include "util/native_x87.h"

namespace sim::building_art {

using util::native_x87::NativeF64Bits;

struct BodyFrameInputs {
  bool laser_fence = false;
  std::int32_t laser_fence_frame = 0;
  std::optional<std::int32_t> static_frame;
  bool gate = false;
  std::int32_t gate_stages = 9;
  bool occupiable = false;
  std::int32_t occupants = 0;
  // The building body's state: 0 under construction or sale.
  std::int32_t body_state = 0;
  std::int32_t stage = 0;
  std::int32_t tech_level = 0;
  std::pair<std::int32_t, std::int32_t> construction_control{0, 1};
  // (start, count) of the art's four body frame ranges.
  std::array<std::pair<std::int32_t, std::int32_t>, 4> body_ranges{{{0, 1}, {0, 1}, {0, 1}, {0, 1}}};
  bool selling = false;
};

// Whether health ÷ strength (masked x87) is above the threshold; a ratio
// that is not a number is not above.
bool health_above(std::int32_t health, std::int32_t strength, NativeF64Bits threshold);

// The frame for the inputs at the health, with the yellow and red
// thresholds.
std::int32_t body_frame(const BodyFrameInputs& in, std::int32_t health, std::int32_t strength, NativeF64Bits yellow,
                        NativeF64Bits red);

// True when the ratio is not above the threshold: the damaged state.
bool requested_damage_state(std::int32_t health, std::int32_t strength, NativeF64Bits threshold);

// 0 for a placed building past its construction (no body, or its state not
// 0), else 1 for the alternate image and 2 for the other.
std::int32_t building_image(bool has_body, std::int32_t body_state, bool actually_placed, bool alternate);

// A held-open gate's frame; none while not held.
std::optional<std::int32_t> gate_held_body_frame(std::int32_t health, std::int32_t gate_stages, std::int32_t strength,
                                                 bool held, NativeF64Bits yellow);

}  // namespace sim::building_art
