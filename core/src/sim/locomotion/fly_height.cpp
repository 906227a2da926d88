// The fly runtime's state-hash fold.

#include "sim/locomotion/fly_height.h"

#include "sim/locomotion/runtime_fold.h"

namespace sim::locomotion::fly_height {

void FlyRuntime::fold_hash(util::state_hasher::StateHasher& h) const {
  h.write_i32(target_height);
  h.write_u8(taking_off);
  h.write_u8(landing);
  runtime_fold::fold_coord(h, destination);
  h.write_u8(cruise_mode);
  h.write_u8(moving);
  h.write_u8(landing_effect_latched);
  h.write_u8(airport_bound);
  h.write_i32(fall_counter);
  h.write_u64(target_speed_bits.bits());
  h.write_u64(current_speed_bits.bits());
  if (spinning) h.write_i32(spin_rate);
}

}  // namespace sim::locomotion::fly_height
