// The tunnel runtime's state-hash fold.

#include "sim/locomotion/tunnel_movement.h"

#include "sim/locomotion/runtime_fold.h"

namespace sim::locomotion::tunnel_movement {

void TunnelRuntime::fold_hash(util::state_hasher::StateHasher& h) const {
  h.write_i64(static_cast<std::int64_t>(state));
  runtime_fold::fold_coord(h, destination);
  runtime_fold::fold_timer(h, dig_timer);
  h.write_i32(dig_timer_rate);
}

}  // namespace sim::locomotion::tunnel_movement
