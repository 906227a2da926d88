// The jumpjet runtime's seeding from a type and its state-hash fold.

#include "sim/locomotion/jumpjet_movement.h"

#include <algorithm>

#include "sim/locomotion/runtime_fold.h"

namespace sim::locomotion::jumpjet_movement {

// Turns a type's jumpjet values into flight parameters, seeds a fresh runtime from them and folds
// a runtime into the state hash. with_params stores the result of from_params whole and also
// derives the facing's turning step from it, so fold_hash covers both the parameters and the live
// state. The speed loses its fraction on the way: 0x38000 becomes 3.
JumpjetFlightParams JumpjetFlightParams::from_params(const rules::jumpjet_params::JumpjetParams& params) {
  return JumpjetFlightParams{
      .turn_rate = params.turn_rate,
      .speed = params.speed >> 16,
      .climb_bits = params.climb,
      .crash_bits = params.crash,
      .height = std::max(params.height, 208),
      .accel_bits = params.acceleration,
      .wobbles_bits = params.wobbles,
      .deviation = params.deviation,
      .no_wobbles = params.no_wobbles,
  };
}

JumpjetRuntime JumpjetRuntime::with_params(const JumpjetFlightParams& params) {
  JumpjetRuntime runtime;
  runtime.params = params;
  runtime.flight.facing.current = 16384;
  runtime.flight.facing.prev = 16384;
  // The cap keeps the step positive when the rate is read as a signed 16-bit number: 127 gives
  // 32512, while 128 would give 32768, which reads as negative.
  runtime.flight.facing.rot_per_frame =
      static_cast<std::uint16_t>(static_cast<std::uint32_t>(std::min(params.turn_rate, 127)) * 256u);
  return runtime;
}

void JumpjetRuntime::fold_hash(util::state_hasher::StateHasher& h) const {
  runtime_fold::fold_coord(h, destination);
  h.write_u8(moving);
  h.write_i32(static_cast<std::int32_t>(phase));
  h.write_i32(params.turn_rate);
  h.write_i32(params.speed);
  // Raw bits are folded, so values that compare equal as numbers but differ in bits, such as 0.0
  // and -0.0, feed the hash differently.
  h.write_u32(params.climb_bits.bits());
  h.write_u32(params.crash_bits.bits());
  h.write_i32(params.height);
  h.write_u32(params.accel_bits.bits());
  h.write_u32(params.wobbles_bits.bits());
  h.write_i32(params.deviation);
  h.write_u8(params.no_wobbles);
  runtime_fold::fold_facing(h, flight.facing);
  h.write_u64(flight.current_speed_bits.bits());
  h.write_u64(flight.target_speed_bits.bits());
  h.write_i32(flight.target_height);
  h.write_u64(flight.bob_phase_bits.bits());
  h.write_u8(landing_latched);
}

}  // namespace sim::locomotion::jumpjet_movement
