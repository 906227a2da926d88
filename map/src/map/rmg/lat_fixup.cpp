/*
 * Retiles a finished grid in a single pass: run builds the ground configuration once through
 * lat_config, then walks the map diamond and works out a new tile for each cell from its own tile
 * and those of its neighbours. Results go straight into the grid, so a cell visited later sees the
 * tiles already chosen for earlier ones, and the diagonal order of walk_map is part of the result.
 * Ramp tiles are settled in the same visit, from the ramp values of the two cells along the slope.
 */
#include "map/rmg/lat_fixup.h"

#include "map/rmg/grid.h"
#include "map/rmg/tiles.h"

namespace map::rmg::lat_fixup {

namespace {

// Ids outside 16 bits, negative ones included, become an empty key instead of wrapping round to
// the number of some other tile.
std::optional<std::uint16_t> key(std::int32_t first) {
  if (first < 0 || first > 0xFFFF) return std::nullopt;
  return static_cast<std::uint16_t>(first);
}

// With first at kNoSet there is no range to test and just tile -1 matches. The end is summed in 64
// bits so that first + count cannot overflow.
bool in_range(std::int32_t tile, std::int32_t first, std::int32_t count) {
  if (first == tiles::kNoSet) return tile == -1;
  return tile >= first && static_cast<std::int64_t>(tile) < static_cast<std::int64_t>(first) + count;
}

// The cells of the map in the allocated-cell walk.
template <class Visit>
void walk_map(const grid::RmgGrid& grid, Visit&& visit) {
  const std::int32_t mw = grid.map_width();
  const std::int32_t limit = grid.diamond_limit();
  for (std::int32_t s = mw + 1; s <= limit; ++s)
    for (std::int32_t x = std::max(0, (s - mw) / 2); x <= s; ++x)
      if (grid.contains(x, s - x)) visit(x, s - x);
}

}  // namespace

lat::LatConfig lat_config(const tiles::TileIds& t) {
  theater_general::ResolvedTileKeys keys;
  keys.clear = key(t.clear);
  keys.ramp_base = key(t.ramp_base);
  keys.ramp_smooth = key(t.ramp_smooth);
  keys.slope_set_pieces = key(t.slope_set_pieces);
  keys.rough = key(t.rough);
  keys.sand = key(t.sand);
  keys.green = key(t.green);
  keys.rough_lat = key(t.rough_lat);
  keys.sand_lat = key(t.sand_lat);
  keys.green_lat = key(t.green_lat);
  keys.pave_lat = key(t.pave_lat);
  keys.pave = key(t.pave);
  keys.water_base = key(t.water_base);
  keys.shore = key(t.shore);
  keys.water_bridge = key(t.water_bridge);
  keys.misc_pave = key(t.misc_pave);
  keys.paved_roads = key(t.paved_roads);
  keys.paved_road_ends = key(t.paved_road_ends);
  keys.medians = key(t.medians);
  return lat::LatConfig::from_tile_keys(keys);
}

void run(grid::RmgGrid& grid, const tiles::TileIds& tiles) {
  const lat::LatConfig config = lat_config(tiles);
  const std::int32_t rb = tiles.ramp_base;
  const std::int32_t rs = tiles.ramp_smooth;
  const auto tile_at = [&](std::int32_t x, std::int32_t y) -> std::int32_t {
    const grid::GridCell* cell = grid.get(x, y);
    return cell == nullptr ? 0 : static_cast<std::int32_t>(cell->tile);
  };
  const auto ramp_at = [&](std::int32_t x, std::int32_t y) -> std::uint8_t {
    const grid::GridCell* cell = grid.get(x, y);
    return cell == nullptr ? 0 : cell->ramp;
  };
  walk_map(grid, [&](std::int32_t x, std::int32_t y) {
    grid::GridCell& cell = *grid.get_mut(x, y);
    const std::uint8_t o = cell.ramp;
    const auto own = static_cast<std::int32_t>(cell.tile);
    std::int32_t n = lat::lat_fixed_tile_live(own, config.grounds, lat::neighbor_points(x, y),
                                              [&](const lat::NeighborPoint& p) { return tile_at(p.first, p.second); });
    if (in_range(n, rb, 20) || in_range(n, rs, 12)) {
      std::uint8_t hi = 0;
      std::uint8_t lo = 0;
      switch (o) {
        case 1:
          hi = ramp_at(x + 1, y);
          lo = ramp_at(x - 1, y);
          break;
        case 2:
          hi = ramp_at(x, y + 1);
          lo = ramp_at(x, y - 1);
          break;
        case 3:
          hi = ramp_at(x - 1, y);
          lo = ramp_at(x + 1, y);
          break;
        case 4:
          hi = ramp_at(x, y - 1);
          lo = ramp_at(x, y + 1);
          break;
        default:
          break;
      }
      // A neighbour off the grid reads as ramp 0 and so counts as flat. The smooth set holds three
      // tiles per direction, for code 1 to 3: with o = 2, hi flat and lo a ramp, code is 2 and the
      // tile is rs + 3 + 1, the fifth of the twelve. With ramps on both sides the plain ramp tile
      // stays.
      const std::int32_t code = (hi == 0 ? 2 : 0) + (lo == 0 ? 1 : 0);
      if (o < 1 || o > 4 || code == 0) {
        n = rb + o - 1;
      } else {
        n = rs + 3 * (o - 1) + code - 1;
      }
    }
    cell.tile = static_cast<std::uint32_t>(n);
  });
}

}  // namespace map::rmg::lat_fixup
