#pragma once

// The arithmetic of a parasite's hold that needs no world: the grapple's
// stage clock and animation frame, the roll it gives the victim, the
// rotation of effect offsets, and the small rules of suppression, exit
// facing and culling.

#include <array>
#include <cstdint>
#include <optional>

#include "sim/components/timer.h"
#include "sim/game_entity/combat/parasite.h"

namespace sim::combat::parasite {

// The grapple animation's frame base and the frames each stage lasts.
struct PhaseTiming {
  std::int32_t base = 0;
  std::int32_t frames_per_stage = 3;
  friend bool operator==(const PhaseTiming&, const PhaseTiming&) = default;
};

// Phases 0 and 1: base 0, 3 frames; phase 2: base 80, 4 frames; any phase
// above 2: base 160, 4 frames.
PhaseTiming phase_timing(std::int32_t phase);

// One frame of the stage clock: `delay` counts up to the phase's frames per
// stage, then `stage` advances. True when the stage went past 9 (the phase
// is finished; `stage` then reads 10).
bool tick_grapple(GrappleState& grapple);

// The frame the grapple animation shows: base + 10 × direction + stage.
std::int32_t grapple_frame(std::int32_t phase, std::uint8_t direction, std::int32_t stage);

// Clears the grapple (phase, stage, delay, the held animation and its
// invalidation).
void clear_grapple(GrappleState& grapple);

// The victim's roll for a stage, signed 16.16 radians: stage × pi/10
// through the retail sine table, times pi/4, the stage negated for the
// other side.
std::int32_t grapple_roll(std::int32_t stage, bool other_side);

// The offset (x, y) turned by the facing through the retail tables,
// truncated.
std::array<std::int32_t, 2> rotate_grapple_offset(std::uint16_t facing, std::int32_t x, std::int32_t y);

// The suppression a hit of `damage` starts on a parasite whose type's
// threshold is `threshold`: 2 × damage − threshold frames from now when the
// damage is above the threshold, else none. Computed in 32 bits, wrapping.
std::optional<timer::CdTimer> suppression_for_damage(std::int32_t damage, std::int32_t threshold, std::int32_t frame);

// The victim's body facing turned a quarter for the exit: + 0x3FFF when it
// points in directions 0 to 2, else − 0x3FFF (16-bit wrap).
std::uint16_t exit_facing(std::uint16_t body_facing);

// The cell step of an 8-direction value (0 north, clockwise).
std::array<std::int32_t, 2> direction_step(std::uint8_t direction);

// Whether a grapple culls a victim by its health category (0 red, 1 yellow,
// 2 green) outside Onyx play: red always, yellow for an elite parasite.
bool culls_by_health(std::uint8_t category, bool elite_parasite);

}  // namespace sim::combat::parasite
