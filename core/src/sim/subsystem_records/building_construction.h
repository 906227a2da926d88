#pragma once

// A building's body animation state and its sale record, with the stage step
// that drives the body's animation frame counter.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "sim/components/stage.h"
#include "sim/intern/intern.h"

namespace sim::building_construction {

// The frames of one stage step for a rate code at a stored game speed. Speed
// 8 counts as 1. A speed outside 0 to 8 (only a damaged save holds one)
// counts as 7, the speed the frame pacer runs such values at.
std::int32_t speed_normalize(std::int32_t rate, std::int32_t game_speed);

struct BuildingBody {
  // The body state, −1 before the first.
  std::int32_t state = -1;
  // A state waiting for the current animation to end, −1 for none.
  std::int32_t queued = -1;
  // First stage value, stage count, rate code.
  std::array<std::int32_t, 3> construction_control{0, 1, 0};
  std::optional<std::int32_t> sell_rate;

  // Steps the stage and answers 1 on the run's last value, `cue` at value 23,
  // else 0; uncontrolled steps answer 0.
  std::int32_t update(stage::StageClass& stage, std::int32_t now, std::int32_t cue, bool controlled,
                      std::int32_t game_speed) const;

  friend bool operator==(const BuildingBody&, const BuildingBody&) = default;

  static constexpr std::string_view kSavedName = "BuildingBody";
  template <class V>
  void fields(V& v) {
    v.field("state", state);
    v.field("queued", queued);
    v.field("construction_control", construction_control);
    v.field("sell_rate", sell_rate);
  }
};

struct BuildingDown {
  bool undeploy_order = false;
  std::optional<intern::InternedId> delegated_owner;

  friend bool operator==(const BuildingDown&, const BuildingDown&) = default;

  static constexpr std::string_view kSavedName = "BuildingDown";
  template <class V>
  void fields(V& v) {
    v.field("undeploy_order", undeploy_order);
    v.field("delegated_owner", delegated_owner);
  }
};

// The frames a player's placement takes to build up: 3 for rate 0, none for
// fewer than two stages or a negative rate, else (count − 1) × rate + 2
// (the i32 maximum when that does not fit).
std::optional<std::int32_t> player_placement_frames_to_complete(std::int32_t stage_count, std::int32_t rate);

}  // namespace sim::building_construction
