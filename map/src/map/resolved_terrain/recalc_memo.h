#pragma once

// The memo of clean recalculations: per cell, the epoch and overlay of the
// last recalculation known to change nothing, valid while the stamp (the
// playfield and the cell store's write counter) stays the same. A new stamp
// starts a new epoch instead of clearing the entries.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "map/playfield.h"

namespace map::resolved_terrain::recalc {

struct TrackRecalcStamp {
  std::optional<playfield::PlayfieldBounds> playfield_bounds;
  std::uint64_t terrain_writes = 0;
  friend bool operator==(const TrackRecalcStamp&, const TrackRecalcStamp&) = default;
  std::string debug() const;
};

struct TrackRecalcCleanEntry {
  std::uint32_t epoch = 0;  // 0 is never valid
  std::int16_t overlay_identity = 0;
  std::uint8_t overlay_state = 0;
  friend bool operator==(const TrackRecalcCleanEntry&, const TrackRecalcCleanEntry&) = default;
  std::string debug() const;
};

struct TrackRecalcClean {
  std::vector<TrackRecalcCleanEntry> entries;  // by cell
  std::optional<TrackRecalcStamp> stamp;
  std::uint32_t epoch = 0;
  friend bool operator==(const TrackRecalcClean&, const TrackRecalcClean&) = default;
  std::string debug() const;

  // Clean: a stamp equal to the stored one, and an entry of the current
  // epoch holding the overlay.
  bool is_clean(const TrackRecalcStamp& current, std::size_t i, std::int32_t identity,
                std::uint8_t overlay_state) const;
};

void mark_track_recalc_clean(TrackRecalcClean& memo, std::size_t cell_count, const TrackRecalcStamp& stamp,
                             std::size_t i, std::int32_t identity, std::uint8_t overlay_state);

// The grid's memo. A copy of the grid starts with an empty memo: a memo of
// clean recalculations is never carried into a copy. A move keeps it.
struct GridRecalcMemo {
  TrackRecalcClean memo;

  GridRecalcMemo() = default;
  GridRecalcMemo(const GridRecalcMemo&) {}
  GridRecalcMemo& operator=(const GridRecalcMemo& other) {
    if (this != &other) memo = {};
    return *this;
  }
  GridRecalcMemo(GridRecalcMemo&&) noexcept = default;
  GridRecalcMemo& operator=(GridRecalcMemo&&) noexcept = default;
};

}  // namespace map::resolved_terrain::recalc
