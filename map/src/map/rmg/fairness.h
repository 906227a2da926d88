#pragma once

// How evenly a generated map treats its players: spacing of the starts, ore
// near and farther from each start, room for a base and sea nearby. The
// measurement never changes the map and never draws. Also the late passes'
// context and its cell tests, and the rules that judge a report.

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "map/rmg/forward.h"

namespace map::rmg::fairness {

using Start = std::pair<std::int32_t, std::int32_t>;

struct Ring {
  std::int32_t inner = 0;
  std::int32_t outer = 0;
};

inline constexpr Ring kInnerRing{7, 24};
inline constexpr Ring kOuterRing{25, 44};

struct FairCtx {
  grid::RmgGrid& grid;
  const grid::RmgScratch& scratch;
  const tiles::TileIds& tiles;
  std::int32_t map_width = 0;
  std::int32_t local_left = 2;
  std::int32_t local_top = 5;
  std::int32_t local_width = 0;
  std::int32_t local_height = 0;

  // In the map and inside the playable rectangle, judged with its height.
  bool in_play(std::int32_t x, std::int32_t y) const;
  // In play and bare, free ground that may receive ore.
  bool takes_ore(std::int32_t x, std::int32_t y) const;
};

// Gems 2 (n + 1), ore n + 1, anything else 0.
std::int64_t ore_value(std::int32_t overlay, std::uint8_t data);

// The (2r + 1)^2 cells around the centre, row by row.
template <class Visit>
void square(Start center, std::int32_t radius, Visit&& visit) {
  for (std::int32_t y = center.second - radius; y <= center.second + radius; ++y)
    for (std::int32_t x = center.first - radius; x <= center.first + radius; ++x) visit(x, y);
}

// The nearest start (the lowest index on a tie) and whether the cell lies in
// its ring; (false, 0) without starts.
std::pair<bool, std::size_t> owner(std::span<const Start> starts, std::int32_t x, std::int32_t y, Ring ring);
// Per start, the ore value of the cells of its ring that are nearest to it.
std::vector<std::int64_t> ore_by_start(const FairCtx& ctx, std::span<const Start> starts, Ring ring);

struct FairnessReadout {
  bool sea_shown = false;
  std::int64_t sea = 0;
  std::int64_t ore = 0;
  std::int64_t expansion = 0;
  std::int64_t spacing = 0;
  std::int64_t room = 0;
  friend bool operator==(const FairnessReadout&, const FairnessReadout&) = default;
};

struct FairnessReport {
  std::int64_t closest_starts_sq = 0;
  std::int64_t cells_per_player = 0;
  std::int64_t ore_min = 0;
  std::int64_t ore_max = 0;
  std::int64_t expansion_min = 0;
  std::int64_t expansion_max = 0;
  std::int64_t room_min = 0;
  std::int64_t room_max = 0;
  std::int64_t missing_starts = 0;
  std::int64_t sea_min = 0;
  std::int64_t sea_max = 0;
  bool sea_access = false;
  bool base_room = false;

  FairnessReadout readout() const;
  // The spacing, ore, expansion, room and sea tests pass and no start is missing.
  bool is_fair() const;
  // Fair, and with base room also roomy enough.
  bool is_acceptable() const;
  // Higher is fairer.
  std::int64_t score() const;

  friend bool operator==(const FairnessReport&, const FairnessReport&) = default;
};

FairnessReport measure(const FairCtx& ctx, std::span<const Start> starts, std::int32_t players, std::uint64_t missing,
                       bool sea_access, bool base_room);

}  // namespace map::rmg::fairness
