#pragma once

// The state-hash folds that several locomotor runtimes share.

#include <cstdint>
#include <optional>

#include "sim/components/components.h"
#include "sim/components/timer.h"
#include "sim/game_entity/motion/facing_class.h"
#include "util/state_hasher.h"

namespace sim::locomotion::runtime_fold {

using util::state_hasher::StateHasher;

// A signed 64-bit 0 when absent; 1 and x, y, z (signed 32-bit) when present.
inline void fold_optional_coord(StateHasher& h, const std::optional<components::DriveCoord>& coord) {
  h.write_i64(coord ? 1 : 0);
  if (!coord) return;
  h.write_i32(coord->x);
  h.write_i32(coord->y);
  h.write_i32(coord->z);
}

inline void fold_coord(StateHasher& h, const components::DriveCoord& coord) {
  h.write_i32(coord.x);
  h.write_i32(coord.y);
  h.write_i32(coord.z);
}

inline void fold_timer(StateHasher& h, const timer::CdTimer& timer) {
  h.write_i32(timer.start_frame);
  h.write_i32(timer.duration);
}

inline void fold_facing(StateHasher& h, const movement::facing_class::FacingClass& facing) { facing.fold_hash(h); }

}  // namespace sim::locomotion::runtime_fold
