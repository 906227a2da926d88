#pragma once

// The tilt of a drive or ship unit crossing from one ramp to another,
// smoothed over a few frames.

#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>

#include "util/state_hasher.h"

namespace sim::game_entity {
struct GameEntity;
}

namespace sim::locomotion::slope_transition {

struct SlopeTransitionState {
  std::uint8_t previous_slope = 0;
  std::uint8_t current_slope = 0;
  // -1 when not started.
  std::int32_t start_frame = -1;
  std::uint8_t transition_total = 0;

  // previous_slope, current_slope (unsigned 8-bit), start_frame (signed
  // 32-bit), transition_total (unsigned 8-bit).
  void fold_hash(util::state_hasher::StateHasher& h) const {
    h.write_u8(previous_slope);
    h.write_u8(current_slope);
    h.write_i32(start_frame);
    h.write_u8(transition_total);
  }

  friend bool operator==(const SlopeTransitionState&, const SlopeTransitionState&) = default;

  static constexpr std::string_view kSavedName = "SlopeTransitionState";
  template <class V>
  void fields(V& v) {
    v.field("previous_slope", previous_slope);
    v.field("current_slope", current_slope);
    v.field("start_frame", start_frame);
    v.field("transition_total", transition_total);
  }
};

struct Settled {
  std::uint8_t slope = 0;
  friend bool operator==(const Settled&, const Settled&) = default;
};
struct Transitioning {
  std::uint8_t previous_slope = 0;
  std::uint8_t current_slope = 0;
  std::uint8_t total = 0;
  std::uint8_t elapsed = 0;
  friend bool operator==(const Transitioning&, const Transitioning&) = default;
};
using SlopePhase = std::variant<Settled, Transitioning>;

// The following apply to units that are not structures and whose locomotor
// in force is Drive or Ship with its payload; other objects have no slope
// state (none, nothing changes). On a bridge every unit is settled on 0.

std::optional<SlopePhase> phase_for_entity(const game_entity::GameEntity& entity, std::int32_t frame);
// After a movement step: a changed ramp starts a transition of 3 frames.
void sample_process_entry(game_entity::GameEntity& entity, std::uint8_t slope, std::int32_t frame);
// Settles on the ramp at once.
void snap_after_successful_unlimbo(game_entity::GameEntity& entity, std::uint8_t slope, std::int32_t frame);

}  // namespace sim::locomotion::slope_transition
