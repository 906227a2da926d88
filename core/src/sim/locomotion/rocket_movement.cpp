// The rocket runtime's state-hash fold.

#include "sim/locomotion/rocket_movement.h"

#include "sim/locomotion/runtime_fold.h"

namespace sim::locomotion::rocket_movement {

// Feeds the whole rocket runtime to the state hasher in a fixed order, with speed and pitch as raw
// bits, so reordering, widening or dropping a field changes the resulting hash.
void RocketRuntime::fold_hash(util::state_hasher::StateHasher& h) const {
  runtime_fold::fold_coord(h, destination);
  runtime_fold::fold_timer(h, mission_timer);
  h.write_i32(mission_timer_rate);
  runtime_fold::fold_timer(h, trailer_timer);
  h.write_i32(mission_state);
  h.write_u64(current_speed.bits());
  h.write_u8(resubmit_latch);
  h.write_u8(spawner_is_elite);
  h.write_u32(current_pitch.bits());
  h.write_i32(cruise_start_distance);
}

}  // namespace sim::locomotion::rocket_movement
