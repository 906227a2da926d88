/*
 * Picks body image frames from a building's state and its health ratio. health_above is the one
 * comparison the damage decisions rest on, so a ratio exactly at a threshold counts as damaged
 * throughout. body_frame tries its cases in a fixed order, and the first that fits decides.
 */
#include "sim/building_art/body_frame.h"

#include <algorithm>

#include "util/native_x87/masked.h"

namespace sim::building_art {

namespace {

using util::native_x87::MaskedX87Chop53;
using util::native_x87::MaskedX87Ordering;

}  // namespace

bool health_above(std::int32_t health, std::int32_t strength, NativeF64Bits threshold) {
  // With masked division a zero strength raises no error: 5 / 0 is infinity and above a finite
  // threshold, while 0 / 0 is not a number and so not above.
  const auto ratio = MaskedX87Chop53::div(MaskedX87Chop53::load_i32(health), MaskedX87Chop53::load_i32(strength));
  return MaskedX87Chop53::compare(ratio, MaskedX87Chop53::load_f64(threshold.bits())) == MaskedX87Ordering::Greater;
}

std::int32_t body_frame(const BodyFrameInputs& in, std::int32_t health, std::int32_t strength, NativeF64Bits yellow,
                        NativeF64Bits red) {
  if (in.laser_fence) return in.laser_fence_frame;
  if (in.static_frame) return *in.static_frame;
  if (in.body_state == 0) {
    const std::int32_t n = in.construction_control.first + in.construction_control.second;
    // Gates run the construction frames backwards, and selling reverses the order once more. With
    // control (0, 10) and stage 3, n is 10: a plain building shows 3, a gate 6, a plain building
    // being sold 6 and a gate being sold 3.
    const std::int32_t i = in.gate ? n - 1 - in.stage : in.stage;
    return in.selling ? n - 1 - i : i;
  }
  const bool above_yellow = health_above(health, strength, yellow);
  if (in.occupiable) {
    // Between red and yellow the tech level decides: at 0 or below the building still shows its
    // healthy frames, above 0 the damaged ones.
    if (health_above(health, strength, red) && (in.tech_level <= 0 || above_yellow)) return in.occupants > 0 ? 2 : 0;
    return in.occupants <= 0 || in.tech_level == -1 ? 1 : 3;
  }
  if (in.gate) return above_yellow ? 0 : in.gate_stages + 1;
  if (above_yellow) return in.stage;
  if (in.body_state == 1) return in.stage + 1;
  // Damaged frames start past the furthest range end, not after the last range. Ends of 1, 7, 9
  // and 1 with stage 2 give frame 11.
  std::int32_t largest = in.body_ranges[0].first + in.body_ranges[0].second;
  for (const auto& [start, count] : in.body_ranges) largest = std::max(largest, start + count);
  return in.stage + largest;
}

bool requested_damage_state(std::int32_t health, std::int32_t strength, NativeF64Bits threshold) {
  return !health_above(health, strength, threshold);
}

std::int32_t building_image(bool has_body, std::int32_t body_state, bool actually_placed, bool alternate) {
  if ((!has_body || body_state != 0) && actually_placed) return 0;
  return alternate ? 1 : 2;
}

std::optional<std::int32_t> gate_held_body_frame(std::int32_t health, std::int32_t gate_stages, std::int32_t strength,
                                                 bool held, NativeF64Bits yellow) {
  if (!held) return std::nullopt;
  // With 9 stages the held frame is 8, or 8 + 9 + 1 = 18 when damaged. The max keeps a gate
  // without stages at frame 0.
  const std::int32_t base = std::max(gate_stages - 1, 0);
  return health_above(health, strength, yellow) ? base : base + gate_stages + 1;
}

}  // namespace sim::building_art
