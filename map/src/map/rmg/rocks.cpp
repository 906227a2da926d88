/*
 * Sprinkles rock overlays by drawing a budget from the map's size and then picking random slots of
 * the square scratch grid. A band cell without an overlay uses up one unit of the budget even when
 * its ground takes no rock, and five times the budget in band picks ends the loop on a crowded
 * map.
 */
#include "map/rmg/rocks.h"

#include "map/rmg/rng.h"
#include "map/rmg/tiles.h"
#include "util/panic.h"

namespace map::rmg::rocks {

namespace {

// Compared in 64 bits, so a tile number of 2^31 or more does not turn negative and first + count
// cannot overflow.
bool in_block(std::uint32_t tile, std::int32_t first, std::int32_t count) {
  return first != tiles::kNoSet && static_cast<std::int64_t>(tile) >= first &&
         static_cast<std::int64_t>(tile) < static_cast<std::int64_t>(first) + count;
}

}  // namespace

std::int32_t run(RockContext& context, const grid::MapExtent& extent) {
  const auto wide = static_cast<std::uint32_t>(2) * static_cast<std::uint32_t>(extent.map_width) *
                    static_cast<std::uint32_t>(extent.map_height + 4);
  // A 100 by 100 map gives 2 * 100 * 104 / 200 = 104, so b is drawn from 0 to 104.
  const std::int32_t hi = static_cast<std::int32_t>(wide) / 200;
  const std::int32_t b = context.rng.uniform(0, hi);
  if (b < 1) return 0;
  const std::int32_t side = extent.side;
  const tiles::TileIds& t = context.tiles;
  std::int32_t counted = 0;
  std::int32_t visited = 0;
  while (counted < 5 * b && visited < b) {
    const std::int32_t i = context.rng.uniform(0, side * side - 1);
    const std::int32_t x = i % side;
    const std::int32_t y = i / side;
    const grid::ScratchCell& s = context.scratch.get(x, y);
    // A slot outside the band is redrawn; it costs a draw but moves neither counter.
    if (s.x == 0 && s.y == 0) continue;
    ++counted;
    grid::GridCell* cell = context.grid.get_mut(x, y);
    if (cell == nullptr) util::invariant_failed("picked slot is an in-band cell");
    if (cell->overlay != -1) continue;
    cell->overlay_data = 0;
    if (in_block(cell->tile, t.sand_lat, 16)) {
      cell->overlay = kSandRocks + context.rng.uniform(0, 4);
    } else if (cell->tile == 0 || cell->tile == grid::kNoTile ||
               (t.green != tiles::kNoSet && cell->tile == static_cast<std::uint32_t>(t.green)) ||
               in_block(cell->tile, t.green_lat, 16)) {
      cell->overlay = kGroundRocks + context.rng.uniform(0, 4);
    }
    ++visited;
  }
  return visited;
}

}  // namespace map::rmg::rocks
