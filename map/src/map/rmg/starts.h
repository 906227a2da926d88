#pragma once

// The start cell of every player: start regions are the 8-connected pieces
// of reference ground; pieces below a minimum size are dropped, the players
// are shared out by size, and each region's starts are picked among random
// candidates with room for a base by farthest-point selection. Then the
// ground around every start is marked to stay flat and clear.

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "map/rmg/forward.h"

namespace map::rmg::regions {
struct Regions;
}
namespace map::rmg::zones {
struct ZoneField;
}

namespace map::rmg::starts {

using Cell = std::pair<std::int16_t, std::int16_t>;

struct StartInputs {
  std::int32_t players = 0;
  std::int32_t players_again = 0;
  std::int32_t tiberium_layout = 0;
  std::int32_t width = 0;      // W
  std::int32_t height = 0;     // H
  std::int32_t map_width = 0;  // MW = W + 4
};

struct StartsOutcome {
  std::vector<std::optional<Cell>> starts;   // one per player
  std::vector<std::uint64_t> start_regions;  // indices into the regions, largest first
  std::uint64_t missing = 0;
  friend bool operator==(const StartsOutcome&, const StartsOutcome&) = default;
};

struct StartsContext {
  grid::RmgGrid& grid;
  grid::RmgScratch& scratch;
  const tiles::TileIds& tiles;
  rng::RmgRng& rng;
  regions::Regions& regions;
};

// The smallest start region for the player count and the playable size.
std::int32_t minimum_region_size(std::int32_t players, std::int32_t width, std::int32_t height);

// Rewrites the region table with the start regions, the scratch regions and
// visit marks, and reserves the start cells.
StartsOutcome run(StartsContext& context, const StartInputs& inputs, const zones::ZoneField& zones);
// Marks up to 400 clear cells nearest to each start as start area.
void mark_start_areas(grid::RmgGrid& grid, grid::RmgScratch& scratch, const StartInputs& inputs,
                      const StartsOutcome& outcome);

}  // namespace map::rmg::starts
