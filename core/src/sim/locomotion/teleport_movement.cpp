// The teleport runtime's state-hash fold.

#include "sim/locomotion/teleport_movement.h"

#include "sim/locomotion/runtime_fold.h"
#include "sim/world/world_hash.h"

namespace sim::locomotion::teleport_movement {

void TeleportRuntime::fold_hash(util::state_hasher::StateHasher& h) const {
  runtime_fold::fold_optional_coord(h, resolved);
  h.write_u8(requested);
  h.write_i64(warp ? 1 : 0);
  if (warp) {
    h.write_i64(static_cast<std::int64_t>(warp->phase));
    runtime_fold::fold_optional_coord(h, warp->destination);
    runtime_fold::fold_timer(h, warp->delay_timer);
  }
  h.write_i64(chrono ? 1 : 0);
  if (!chrono) return;
  h.write_u8(chrono->state);
  runtime_fold::fold_timer(h, chrono->timer);
  runtime_fold::fold_coord(h, chrono->destination);
  h.write_u8(chrono->latched);
  h.write_u8((chrono->state == 1 || chrono->state == 2) && chrono->latched ? 1 : 0);
  h.write_u8(chrono->warping_in);
  if (chrono->pending_state != 0) {
    world::world_hash::write_tag(h, "chrono-pending-v376");
    h.write_u8(chrono->pending_state);
  }
}

}  // namespace sim::locomotion::teleport_movement
