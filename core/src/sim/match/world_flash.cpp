/*
 * Turns the session's current house into an interned id; no current house means no viewer.
 */
#include "sim/match/world_flash.h"

#include "sim/world/simulation.h"

namespace sim::match::world_flash {

std::optional<intern::InternedId> WorldFlash::local_viewer() const {
  const auto& house = world_.session.view.current_house;
  if (!house) return std::nullopt;
  return intern::InternedId{*house};
}

}  // namespace sim::match::world_flash
