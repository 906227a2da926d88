#pragma once

// The map continuation a saved game carries when its world retains one: the
// three levels of the zone hierarchy, the shared out-of-map dummy cell and
// its sub-cell occupation, the reservation mask and the kamikaze countdown.
// One owned form serves the writer and the reader.

#include <optional>
#include <string_view>

#include "map/resolved_terrain/native_cell.h"
#include "sim/components/timer.h"
#include "sim/occupancy/raw_occupation.h"
#include "sim/pathfinding/zone_hierarchy.h"
#include "util/save_codec/forms.h"

namespace sim::snapshot {

struct SnapshotContinuation {
  // None when the world holds no zone grid.
  std::optional<pathfinding::zone_hierarchy::ZoneLevels> zone_levels;
  map::resolved_terrain::native_cell::SavedSharedCellDummy fallback_cell;
  occupancy::RawCellOccupation raw_occupation;
  util::save_codec::u128 reservation_mask = 0;
  timer::CdTimer kamikaze_timer;

  friend bool operator==(const SnapshotContinuation&, const SnapshotContinuation&) = default;

  static constexpr std::string_view kSavedName = "SnapshotContinuation";
  template <class V>
  void fields(V& v) {
    v.field("zone_levels", zone_levels);
    v.field("fallback_cell", fallback_cell);
    v.field("raw_occupation", raw_occupation);
    v.field("reservation_mask", reservation_mask);
    v.field("kamikaze_timer", kamikaze_timer);
  }
};

}  // namespace sim::snapshot
