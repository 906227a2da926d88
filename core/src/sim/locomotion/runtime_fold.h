#pragma once

// The state-hash folds that several locomotor runtimes share.

#include <cstdint>
#include <optional>

#include "sim/components.h"
#include "sim/movement/facing_class.h"
#include "sim/timer.h"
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

// current, prev, the start frame's presence (signed 64-bit) and value
// (unsigned 32-bit), duration_frames, rot_per_frame.
inline void fold_facing(StateHasher& h, const movement::facing_class::FacingClass& facing) {
  h.write_u16(facing.current);
  h.write_u16(facing.prev);
  h.write_i64(facing.start_frame ? 1 : 0);
  if (facing.start_frame) h.write_u32(*facing.start_frame);
  h.write_u16(facing.duration_frames);
  h.write_u16(facing.rot_per_frame);
}

}  // namespace sim::locomotion::runtime_fold
