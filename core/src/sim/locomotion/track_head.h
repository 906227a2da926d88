#pragma once

// Selecting and installing a fresh track progress in a drive or ship
// locomotor, and the motion a track mover reports.

#include <cstdint>
#include <optional>
#include <utility>

#include "sim/locomotion/track_process.h"

namespace sim::game_entity {
struct GameEntity;
}
namespace sim::movement::locomotor {
struct LocomotorState;
}

namespace sim::locomotion::track_head {

// For a Drive or Ship locomotor: installs a fresh retained runtime where its
// own payload lacks one, then answers the progress of the selector (0 to 63;
// a larger one stops the program) with the current cursor and residual, not
// reversed, written into the retained runtime. None for other kinds or
// without a track state.
std::optional<track_process::TrackProgress> select_fresh_progress(movement::locomotor::LocomotorState& locomotor,
                                                                  std::uint32_t selector);
// Selects as above, then starts the selector's track at cursor 0 and marks
// the progress valid. Any other kind stops the program.
void accept_fresh_progress(movement::locomotor::LocomotorState& locomotor, std::uint32_t selector);
// The family of a valid progress on a row; none otherwise.
std::optional<track_process::TrackFamily> active_track_family(const game_entity::GameEntity& entity);

struct MotionState {
  bool moving = false;
  bool head_set = false;
  friend bool operator==(const MotionState&, const MotionState&) = default;
};
// With the selected runtime of the family: the head is set when present and
// not (0, 0, 0); moving with a non-zero destination, or a set head away from
// the entity's (x, y).
MotionState motion_state(const game_entity::GameEntity& entity, bool ship);

}  // namespace sim::locomotion::track_head
