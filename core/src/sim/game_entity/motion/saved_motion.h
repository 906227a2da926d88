#pragma once

// Checks of a loaded entity's movement state: the values that the movement
// code uses as table indices must lie where the running game puts them.

#include <optional>

#include "sim/components/components.h"
#include "sim/game_entity/motion/locomotor.h"
#include "util/error.h"

namespace sim::movement::saved_motion {

// The largest path word a step may hold (8, a step to a non-neighbouring
// cell); above it only the end marker 255.
inline constexpr std::uint8_t kLastStepWord = 8;

// The cursor lies within the path or just past it, and every byte of the
// path, live or cleared, is a step word 0 to 8 or the end marker 255.
util::Result<> check_path_words(const components::FootPathQueue& path);

// The track progress of every Drive and Ship layer, the one in force and
// the stashed ones, names a track-control row or none (all bits set).
util::Result<> check_track_rows(const locomotor::LocomotorState& locomotor);

// Both checks for one entity's path and locomotor.
util::Result<> check_loaded_motion(const components::FootPathQueue& path,
                                   const std::optional<locomotor::LocomotorState>& locomotor);

}  // namespace sim::movement::saved_motion
