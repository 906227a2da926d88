#pragma once

// The tests of a cell crossing that the drive and walk plans share: whether
// the serial cell boundary would tell a passenger or parasite, and whether
// it would recalculate an overlay or discover a cell.

#include <cstdint>

#include "sim/movement/parallel_pass.h"
#include "sim/subsystem_records/passenger.h"

namespace sim::movement::pass_crossing {

// The mover carries passengers, or (where the rules read the parasite
// links) a parasite.
inline bool carries_passengers(const parallel_pass::ParallelMoveView& view, const game_entity::GameEntity& e) {
  if (view.onyx_form && (e.parasite.class_ || e.parasite.eater)) return true;
  return e.passenger_role.is_present() && passenger::PassengerRole::passenger_count(*e.passenger_role) != 0;
}

// Neither fixed cell of the crossing has overlays to recalculate and the
// new one has nothing to discover. The cells are fixed cells of the map.
inline bool cells_stay_clean(const parallel_pass::ParallelMoveView& view, const game_entity::GameEntity& e,
                             std::int32_t old_x, std::int32_t old_y, std::int32_t new_x, std::int32_t new_y) {
  const auto x0 = static_cast<std::uint16_t>(old_x);
  const auto y0 = static_cast<std::uint16_t>(old_y);
  const auto x1 = static_cast<std::uint16_t>(new_x);
  const auto y1 = static_cast<std::uint16_t>(new_y);
  return view.crossing->cell_recalc_clean(x0, y0) && view.crossing->cell_recalc_clean(x1, y1) &&
         view.crossing->discovery_is_noop(e, x1, y1);
}

}  // namespace sim::movement::pass_crossing
