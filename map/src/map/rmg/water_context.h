#pragma once

// What the water phases share: the record the pipeline hands to the water
// layout, the context every water pass works in, the local-to-map cell rule
// and the whole-map cell walk.

#include <cstdint>
#include <utility>

#include "map/rmg/forward.h"
#include "map/rmg/grid.h"
#include "map/rmg/zones.h"

namespace util::retail_trig {
class TrigTable;
}

namespace map::rmg::water_context {

// The map type option.
enum class MapType : std::int32_t { Archipelago = 0, Continent = 1, TeamContinents = 2, Inland = 3, Mountainous = 4 };

struct WaterInput {
  std::int32_t map_type = 0;
  std::int32_t water_amount = 0;  // 0..100
  std::int32_t players = 0;
  zones::LocalRect local;   // (2, 5, W, H)
  bool waterfalls = false;  // rivers may drop a level over a waterfall
};

// The map cell (lx + ly + 1, MW + ly - lx) of a local position.
constexpr std::pair<std::int32_t, std::int32_t> local_to_cell(std::int32_t map_width, std::int32_t lx,
                                                              std::int32_t ly) {
  return {lx + ly + 1, map_width + ly - lx};
}

// The cell of the rectangle's local centre (the halvings truncate).
constexpr std::pair<std::int32_t, std::int32_t> centre_cell(std::int32_t map_width, const zones::LocalRect& rect) {
  return local_to_cell(map_width, rect.x + rect.width / 2, rect.y + rect.height / 2);
}

inline constexpr std::uint8_t kRiverValleyLevel = 8;

struct WaterContext {
  grid::RmgGrid& grid;
  grid::RmgScratch& scratch;
  const tiles::TileIds& tiles;
  const tile_blocks::TileBlocks& tile_blocks;
  rng::RmgRng& rng;
  x87::Gaussian& gaussian;
  const util::retail_trig::TrigTable* trig_table = nullptr;  // rivers only; may be absent
  std::int32_t map_width = 0;
  std::int32_t map_height = 0;
  std::uint8_t base_level = grid::kBaseLevel;  // a river valley raises it
};

// Every cell of the map once, in the allocated-cell walk: rows of equal
// x + y from MW + 1 up to the diamond limit MW + 2 MH, each by increasing x,
// taking the cells with |x - y| < MW. `visit` (x, y) is called per cell.
template <class Visit>
void for_each_cell(std::int32_t map_width, std::int32_t map_height, Visit&& visit) {
  const std::int32_t limit = map_width + 2 * map_height;
  for (std::int32_t sum = map_width + 1; sum <= limit; ++sum) {
    // |x - (sum - x)| < MW, so (sum - MW) / 2 < x < (sum + MW) / 2.
    for (std::int32_t x = 0; x <= sum; ++x) {
      const std::int32_t y = sum - x;
      const std::int32_t d = x - y;
      if (d > -map_width && d < map_width) visit(x, y);
    }
  }
}

}  // namespace map::rmg::water_context
