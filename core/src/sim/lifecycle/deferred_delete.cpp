/*
 * Finds queued tickets by comparing kind and payload together, and turns stored bytes into kinds,
 * refusing 5 and above before the cast.
 */
#include "sim/lifecycle/deferred_delete.h"

#include <algorithm>

namespace sim::world::lifecycle {

bool DeferredDeleteQueue::holds(DeferredDeleteTicket ticket) const {
  return std::ranges::find(tickets_, ticket) != tickets_.end();
}

std::optional<DeferredDeleteKind> deferred_delete_kind_from_byte(std::uint8_t byte) {
  if (byte > static_cast<std::uint8_t>(DeferredDeleteKind::DiskLaser)) return std::nullopt;
  return static_cast<DeferredDeleteKind>(byte);
}

}  // namespace sim::world::lifecycle
