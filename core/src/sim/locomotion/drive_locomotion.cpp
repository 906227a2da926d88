// The drive and ship runtimes: fresh values and state-hash folds.

#include "sim/locomotion/drive_locomotion.h"

#include "sim/locomotion/runtime_fold.h"

namespace sim::locomotion::drive_locomotion {
namespace {

template <class Retained>
void fold_track_state(util::state_hasher::StateHasher& h, const Retained& state) {
  runtime_fold::fold_optional_coord(h, state.destination);
  runtime_fold::fold_optional_coord(h, state.head_to);
  state.track.fold_hash(h);
  h.write_u8(state.track_valid);
  h.write_u8(state.turn_latched);
}

SlopeTransitionState settled_at(std::int32_t frame) {
  return SlopeTransitionState{.previous_slope = 0, .current_slope = 0, .start_frame = frame, .transition_total = 0};
}

}  // namespace

DriveRuntime DriveRuntime::fresh(std::int32_t frame) {
  return DriveRuntime{.slope = settled_at(frame), .retained = {}};
}

ShipRuntime ShipRuntime::fresh(std::int32_t frame) { return ShipRuntime{.slope = settled_at(frame), .retained = {}}; }

void DriveRuntime::fold_hash(util::state_hasher::StateHasher& h) const {
  slope.fold_hash(h);
  h.write_i64(retained ? 1 : 0);
  if (!retained) return;
  fold_track_state(h, *retained);
  h.write_u8(retained->straight);
}

void ShipRuntime::fold_hash(util::state_hasher::StateHasher& h) const {
  slope.fold_hash(h);
  h.write_i64(retained ? 1 : 0);
  if (!retained) return;
  fold_track_state(h, *retained);
  h.write_u64(retained->target_speed_fraction.bits());
}

}  // namespace sim::locomotion::drive_locomotion
