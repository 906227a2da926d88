#pragma once

// The region table of a generated map: 8-connected sets of cells of one
// height level and one water class, in creation order (the region at index k
// has id k while the regions phase numbers them).

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "map/rmg/forward.h"

namespace map::rmg::regions {

using Cell = std::pair<std::int16_t, std::int16_t>;

struct RmgRegion {
  std::vector<Cell> cells;
  std::optional<std::vector<Cell>> start_cells;  // spare start candidates
  std::int32_t id = 0;
  std::int32_t size = 0;
  std::int32_t start_quota = 0;
  bool is_water = false;
  std::uint8_t level = 0;
  friend bool operator==(const RmgRegion&, const RmgRegion&) = default;
};

struct Regions {
  std::vector<RmgRegion> regions;
  std::int32_t next_id = 0;
  friend bool operator==(const Regions&, const Regions&) = default;
};

}  // namespace map::rmg::regions

namespace map::rmg::regions {

struct RegionsContext {
  grid::RmgGrid& grid;
  grid::RmgScratch& scratch;
  const tiles::TileIds& tiles;
  rng::RmgRng& rng;
  std::int32_t map_type = 0;
  std::uint8_t base_level = 4;
};

// Water regions first, widened over the flat clear ground around them and
// along river beds, then the land in scan order; land pockets of 74 cells or
// fewer merge into a neighbour.
Regions run(RegionsContext& context);
// Numbers every cell again in scan order from scratch (no water margins, no
// river absorption), with the same pocket merging.
Regions reform(RegionsContext& context);

// The border cells of a region in the allocated-cell walk order.
std::vector<std::pair<std::int32_t, std::int32_t>> boundary(const grid::RmgScratch& scratch, std::int32_t id);
// The same cells row by row.
std::vector<std::pair<std::int32_t, std::int32_t>> border_cells_of(const grid::RmgScratch& scratch, std::int32_t id);

}  // namespace map::rmg::regions
