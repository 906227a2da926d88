#pragma once

// A hover unit's runtime steps: the speed request and facing for the next
// step, the speed ramp, the altitude and bob, and the stop; plus the slope
// it is drawn and fires on. All float steps are the masked 53-bit x87
// arithmetic, stored back with its truncating store.

#include <cstdint>
#include <optional>

#include "sim/components.h"
#include "sim/locomotion/runtime_payload.h"

namespace rules::ruleset::general {
struct GeneralRules;
}

namespace sim::movement::hover {

using components::DriveCoord;
using locomotion::runtime_payload::HoverRuntime;
using rules::ruleset::general::GeneralRules;

// Rule durations in minutes become frames at this rate.
inline constexpr std::int32_t kFramesPerMinute = 900;
// A facing this far (16-bit units) or further from the next point holds the
// hover still until it has turned.
inline constexpr std::int32_t kAdvanceFacingLimit = 8193;
// Under this distance to the end (leptons) the hover asks for half speed.
inline constexpr std::int32_t kFullSpeedDistance = 256;

// Turns the facing toward `there` (at once when pushed) and sets the speed
// request: 0.0 while the facing is too far off or `advance` is clear, else
// 1.0, or 0.5 within the last cell of the destination (or of `there` without
// one). A pushed hover also runs at full current speed from 256 leptons.
void choose_request(HoverRuntime& hover, const DriveCoord& here, const DriveCoord& there, bool advance,
                    std::int32_t frame);

// Moves the current speed one frame toward the request times the multiplier
// (HoverBoost with `boost`), capped at 1.0: up by 1 / (HoverAcceleration x
// 900), down by 1 / (HoverBrake x 900) and never below 0.0.
void ramp_speed(HoverRuntime& hover, bool boost, const GeneralRules& rules);

// The new height above ground from the current one and the bob, never
// negative; updates the bob's vertical velocity. `uphill`: the ground at the
// next path step is higher than under the hover.
std::int32_t altitude_step(HoverRuntime& hover, std::int32_t height, bool uphill, std::uint64_t id, std::int32_t frame,
                           bool powered, const GeneralRules& rules);

// Clears the destination; true when it differed from the head.
bool stop_moving(HoverRuntime& hover);

// What the slope under a hover depends on.
struct SlopeFacts {
  bool on_bridge = false;
  // The type's voxel tilt applies.
  bool tilt_applies = false;
  bool powered = false;
  // A cell query was given.
  bool has_cell_query = false;
  // The exact height less the surface under the object, when the position
  // has an exact height.
  std::optional<std::int32_t> height_above_surface;
  // The slope byte of the cell under the object (the out-of-map cell's
  // outside the grid).
  std::uint8_t cell_ramp = 0;
};

// The ramp index a hover is drawn and fires on, or 0.
std::uint8_t hover_draw_slope(const SlopeFacts& facts);

}  // namespace sim::movement::hover
