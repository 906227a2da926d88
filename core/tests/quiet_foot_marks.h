#pragma once

// A foot-mark host that marks nothing and answers that no object is on the
// ground display layer.

#include <cstdint>

#include "sim/game_entity/game_entity.h"
#include "sim/movement/foot_mark.h"

namespace quiet_foot_marks {

class QuietFootMarks final : public sim::movement::foot_mark::FootMarkHost {
 public:
  bool on_ground_display_layer(const sim::game_entity::GameEntity&) const override { return false; }
  void discover_at_cell(std::uint64_t, std::uint16_t, std::uint16_t) override {}
  void foot_mark_raw(std::uint64_t, bool) override {}
  void recalc_track_cell(std::uint64_t) override {}
  void release_locomotor_occupation(std::uint64_t) override {}
  void stop_receiving_animation(std::uint64_t) override {}
};

}  // namespace quiet_foot_marks
