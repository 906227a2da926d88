/*
 * Keeps, for each cell, the last recalculation that changed nothing, so it can be recognised while
 * nothing relevant has moved. mark_track_recalc_clean writes an entry under the memo's current
 * epoch, and is_clean accepts it only if stamp, epoch and overlay all still match. Both share the
 * memo's epoch, which moves on when a different stamp is marked. The debug methods render the same
 * state as text.
 */
#include "map/resolved_terrain/recalc_memo.h"

#include <fmt/format.h>

#include <algorithm>
#include <limits>

namespace map::resolved_terrain::recalc {

std::string TrackRecalcStamp::debug() const {
  std::string bounds = "None";
  if (playfield_bounds) {
    const auto& b = *playfield_bounds;
    bounds = fmt::format("Some(PlayfieldBounds {{ base: {}, off_fc: {}, off_100: {}, off_104: {}, off_108: {} }})",
                         b.base, b.off_fc, b.off_100, b.off_104, b.off_108);
  }
  return fmt::format("TrackRecalcStamp {{ playfield_bounds: {}, terrain_writes: {} }}", bounds, terrain_writes);
}

std::string TrackRecalcCleanEntry::debug() const {
  return fmt::format("TrackRecalcCleanEntry {{ epoch: {}, overlay_identity: {}, overlay_state: {} }}", epoch,
                     overlay_identity, overlay_state);
}

std::string TrackRecalcClean::debug() const {
  std::string list;
  for (const auto& e : entries) list += (list.empty() ? "" : ", ") + e.debug();
  return fmt::format("TrackRecalcClean {{ entries: [{}], stamp: {}, epoch: {} }}", list,
                     stamp ? "Some(" + stamp->debug() + ")" : std::string("None"), epoch);
}

bool TrackRecalcClean::is_clean(const TrackRecalcStamp& current, std::size_t i, std::int32_t identity,
                                std::uint8_t overlay_state) const {
  // An empty stored stamp compares unequal to any value, so a fresh memo answers false here.
  if (stamp != current || epoch == 0 || i >= entries.size()) return false;
  const auto& e = entries[i];
  return e.epoch == epoch && e.overlay_identity == identity && e.overlay_state == overlay_state;
}

void mark_track_recalc_clean(TrackRecalcClean& memo, std::size_t cell_count, const TrackRecalcStamp& stamp,
                             std::size_t i, std::int32_t identity, std::uint8_t overlay_state) {
  // The cast below would wrap such an identity: 65536 would be stored as 0 and later match overlay
  // 0. Leaving it unrecorded keeps the cell not clean.
  if (identity < std::numeric_limits<std::int16_t>::min() || identity > std::numeric_limits<std::int16_t>::max()) {
    return;
  }
  if (memo.stamp != stamp) {
    if (memo.entries.size() < cell_count) memo.entries.resize(cell_count);
    // Restarting at 1 could revive old entries that carry small epochs, so all are reset to 0
    // first.
    if (memo.epoch == std::numeric_limits<std::uint32_t>::max()) {
      std::fill(memo.entries.begin(), memo.entries.end(), TrackRecalcCleanEntry{});
      memo.epoch = 1;
    } else {
      ++memo.epoch;
    }
    memo.stamp = stamp;
  }
  if (memo.entries.size() <= i) memo.entries.resize(i + 1);
  memo.entries[i] = {memo.epoch, static_cast<std::int16_t>(identity), overlay_state};
}

}  // namespace map::resolved_terrain::recalc
