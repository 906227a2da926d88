/*
 * Turns the edges between levels into cliff tiles, then varies tiles that repeat side by side. The
 * passes share one diagonal walk over the map, so the order of the random draws is fixed for a
 * given map and seed. Jitter and the raising of pinched cells change levels, and pieces are chosen
 * from neighbour masks read after that, so levels must be settled before the first piece is
 * stamped. The variant pass comes last, since it only looks at cliff tiles that are already in the
 * grid.
 */
#include "map/rmg/cliffs.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "map/rmg/grid.h"
#include "map/rmg/island_passes.h"
#include "map/rmg/ramp.h"
#include "map/rmg/rng.h"
#include "map/rmg/shore.h"
#include "map/rmg/tile_blocks.h"
#include "map/rmg/tiles.h"

namespace map::rmg {
namespace {

constexpr std::uint32_t kBare = 0xFFFF;
// Clear ground has two spellings, 0 and 0xFFFF; testing for just one would take some clear cells
// for occupied ones.
bool bare(std::uint32_t tile) { return tile == 0 || tile == kBare; }

// The allocated-cell walk over the map's cells; stops when `visit` answers false.
template <class Visit>
bool walk(const grid::RmgGrid& grid, Visit&& visit) {
  // The map's cells have mw < x + y <= diamond_limit and |x - y| < mw. With mw 50 the first
  // diagonal is x + y = 51, where x can run from 1 to 50.
  const std::int32_t mw = grid.map_width();
  for (std::int32_t sum = mw + 1; sum <= grid.diamond_limit(); ++sum) {
    for (std::int32_t x = 0; x <= sum; ++x) {
      const std::int32_t y = sum - x;
      if (x - y <= -mw || x - y >= mw || !grid.contains(x, y)) continue;
      if (!visit(x, y)) return false;
    }
  }
  return true;
}

bool in_scratch(const grid::RmgScratch& scratch, std::int32_t x, std::int32_t y) {
  return x >= 0 && y >= 0 && static_cast<std::uint64_t>(x) < scratch.side() &&
         static_cast<std::uint64_t>(y) < scratch.side();
}

}  // namespace

namespace cliff_materialization {
namespace {

std::uint8_t mask(const grid::RmgGrid& grid, const grid::RmgScratch& scratch, const tiles::TileIds& tiles,
                  std::int32_t x, std::int32_t y) {
  return island_passes::ring_mask(grid, scratch, tiles, x, y);
}

// A cell whose level changes must also join the region of its new level, or the region map and the
// levels drift apart. Cells outside the scratch are left alone.
void copy_region(grid::RmgScratch& scratch, std::int32_t to_x, std::int32_t to_y, std::int32_t from_x,
                 std::int32_t from_y) {
  if (in_scratch(scratch, to_x, to_y) && in_scratch(scratch, from_x, from_y))
    scratch.get(to_x, to_y).region = scratch.get(from_x, from_y).region;
}

}  // namespace

// Masks are read afresh at each cell, so a change made earlier in the walk counts for the cells
// after it.
void jitter(grid::RmgGrid& grid, grid::RmgScratch& scratch, const tiles::TileIds& tiles, rng::RmgRng& rng) {
  walk(grid, [&](std::int32_t x, std::int32_t y) {
    const std::uint8_t m = mask(grid, scratch, tiles, x, y);
    // 0x38 is S, SW and W together. When the cell at (x + 1, y + 1) has the same mask the edge is
    // a staircase, and on a coin draw of 0 the clear cell to the west drops four levels into this
    // region. The draw stands last in the condition, so cells that fail the other tests use up no
    // random number.
    if (m == 0x38) {
      if (mask(grid, scratch, tiles, x + 1, y + 1) == 0x38 && bare(grid.cell_native(x - 1, y).tile) &&
          rng.uniform(0, 1) == 0) {
        grid::GridCell& cell = grid.cell_native(x - 1, y);
        cell.level = static_cast<std::uint8_t>(cell.level - 4);
        copy_region(scratch, x - 1, y, x, y);
      }
    } else if (m == 0x83) {
      if (mask(grid, scratch, tiles, x + 1, y + 1) == 0x83 && bare(grid.cell_native(x + 1, y).tile) &&
          rng.uniform(0, 1) == 0) {
        grid::GridCell& cell = grid.cell_native(x + 1, y);
        cell.level = static_cast<std::uint8_t>(cell.level - 4);
        copy_region(scratch, x + 1, y, x, y);
      }
    } else if (m == 0xE0) {
      // 0xE0 is W, NW and N. With the same mask on both diagonal neighbours, this cell itself
      // rises four levels into its west neighbour's region, with no draw.
      if (mask(grid, scratch, tiles, x - 1, y + 1) == 0xE0 && mask(grid, scratch, tiles, x + 1, y - 1) == 0xE0 &&
          bare(grid.cell_native(x, y).tile)) {
        grid::GridCell& cell = grid.cell_native(x, y);
        cell.level = static_cast<std::uint8_t>(cell.level + 4);
        copy_region(scratch, x, y, x - 1, y);
      }
    }
    return true;
  });
}

// Two adjoining sides are tested first, then single sides, then lone diagonals, so the order of
// the tests is part of the result. The draw r runs from 0 to 5, which r % 3 and r % 2 both divide
// evenly, so the variants of a shape are equally likely.
std::int32_t choose_piece(const grid::RmgGrid& grid, const grid::RmgScratch& scratch, const tiles::TileIds& tiles,
                          std::int32_t x, std::int32_t y, std::uint8_t f, std::int32_t r) {
  const auto m = [&](std::int32_t dx, std::int32_t dy) { return mask(grid, scratch, tiles, x + dx, y + dy); };
  const auto has = [](std::uint8_t bits, std::uint8_t bit) { return (bits & bit) != 0; };
  const bool odd = (r & 1) != 0;
  if (has(f, kN) && has(f, kW)) return has(m(0, 1), kW) || has(m(1, 0), kN) ? 34 : 9 + r % 3;
  if (has(f, kN) && has(f, kE)) return 39;
  if (has(f, kE) && has(f, kS)) return 33;
  if (has(f, kS) && has(f, kW)) return 40;
  if (has(f, kE)) {
    const std::uint8_t a = m(0, 1);
    const std::uint8_t b = m(1, 1);
    // 0x1C keeps SE, S and SW: a piece from 35 to 37 needs SE marked and SW clear, and a southern
    // neighbour without both E and S (0x0A). All other east edges get 38, or 1 on an odd draw when
    // nothing continues the edge.
    if ((f & 0x1C) != 0x04 || (a & 0x0A) == 0x0A) return (f & 0x0C) == 0 && !has(b, kE) && odd ? 1 : 38;
    return 35 + r % 3;
  }
  if (has(f, kW)) {
    const std::uint8_t a = m(0, 1);
    return (f & 0x1C) != 0x10 || (a & 0x28) == 0x28 ? 18 : 15 + r % 3;
  }
  if (has(f, kS)) {
    const std::uint8_t a = m(1, 0);
    const std::uint8_t b = m(1, 1);
    if ((f & 0x05) == 0x04 && (a & 0x0A) != 0x0A) return 23 + r % 3;
    return !has(b, kS) && !has(f, kSE) && odd ? 21 : 26;
  }
  if (has(f, kN)) {
    const std::uint8_t a = m(1, 0);
    // With f 0x81 (N and NE) and r 4, an eastern neighbour lacking N or E gives piece 5 + 1 = 6;
    // with N alone the result is 8.
    return (f & 0x05) != 0x01 || (a & 0x82) == 0x82 ? 8 : 5 + r % 3;
  }
  // No straight side is marked from here on, so only diagonals decide; 0 is left for an empty
  // mask.
  if (has(f, kNE)) return 2;
  if (has(f, kSE)) return 29 + r % 2;
  if (has(f, kSW)) return 22;
  if (has(f, kNW)) return 12 + r % 3;
  return 0;
}

bool materialize(grid::RmgGrid& grid, grid::RmgScratch& scratch, const tiles::TileIds& tiles,
                 const tile_blocks::TileBlocks& blocks, rng::RmgRng& rng, std::int32_t owner) {
  std::fill(scratch.cell_flags.begin(), scratch.cell_flags.end(), std::uint8_t{1});
  if (!walk(grid, [&](std::int32_t x, std::int32_t y) {
        return island_passes::raise_pinched(grid, scratch, tiles, x, y, owner);
      }))
    return false;
  const std::optional<std::uint16_t> cliff_set = tiles.cliffs.cliff_set;
  return walk(grid, [&](std::int32_t x, std::int32_t y) {
    const grid::GridCell& cell = *grid.get(x, y);
    // A stamped block can cover cells the walk has yet to reach; they are no longer clear and are
    // passed over here.
    if (cell.ramp != 0 || !bare(cell.tile)) return true;
    // Drawn before the piece is known, so a flat clear cell uses one number whether or not it gets
    // a cliff.
    const std::int32_t r = rng.uniform(0, 5);
    const std::int32_t h = choose_piece(grid, scratch, tiles, x, y, mask(grid, scratch, tiles, x, y), r);
    if (h == 0 || !cliff_set) return true;
    // Pieces count from 1, so piece 1 is the first tile of the set.
    const shore::PlaceRequest request{x, y, 0, 0, *cliff_set - 1 + h, owner, cell.level, false};
    const shore::PlaceResult placed = shore::place_block(grid, scratch, tiles, blocks, request);
    return placed.done || placed.ok;
  });
}

}  // namespace cliff_materialization

namespace cliff_variants {
namespace {

// Matches the highest piece number choose_piece can return.
constexpr std::int32_t kCliffTiles = 40;

// The replacement of cliff index d, drawing as its group says; none outside
// the groups.
std::optional<std::int32_t> variant(std::int32_t d, rng::RmgRng& rng) {
  if (d == 28) return 29;
  if (d == 29) return 28;
  // Three tiles in a row share a shape, and the answer is one of the other two, never d itself: 4
  // gives 5 or 6, 5 gives 4 or 6, 6 gives 4 or 5.
  for (std::int32_t first : {4, 8, 11, 14, 22, 34}) {
    if (d == first) return d + rng.uniform(1, 2);
    if (d == first + 1) return d + 2 * rng.uniform(0, 1) - 1;
    if (d == first + 2) return d + rng.uniform(0, 1) - 2;
  }
  return std::nullopt;
}

}  // namespace

void run(grid::RmgGrid& grid, grid::RmgScratch& scratch, const tile_blocks::TileBlocks& blocks, rng::RmgRng& rng,
         std::int32_t cliff_set) {
  if (cliff_set < 0) return;
  const auto is_cliff = [&](std::uint32_t tile) {
    return static_cast<std::int64_t>(tile) >= cliff_set && static_cast<std::int64_t>(tile) < cliff_set + kCliffTiles;
  };
  walk(grid, [&](std::int32_t x, std::int32_t y) {
    if (!is_cliff(grid.get(x, y)->tile)) return true;
    const std::pair<std::int32_t, std::int32_t> neighbours[2] = {{x, y + 1}, {x + 1, y}};
    for (const auto& [nx, ny] : neighbours) {
      // Read again for the second neighbour, because stamping over the first may have changed the
      // grid.
      const grid::GridCell& here = grid.cell_native(x, y);
      const std::uint32_t t = here.tile;
      const std::uint8_t s = here.sub_tile;
      const grid::GridCell& n = grid.cell_native(nx, ny);
      // Inside one block sub-tiles grow to the east and south, so a smaller sub-tile of the same
      // tile there belongs to another block.
      if (n.tile != t || n.sub_tile >= s) continue;
      const std::uint8_t n_sub = n.sub_tile;
      const auto d_new = variant(static_cast<std::int32_t>(t) - cliff_set, rng);
      if (!d_new) continue;
      const std::int32_t l = cliff_set + *d_new;
      if (static_cast<std::int64_t>(l) == static_cast<std::int64_t>(grid.cell_native(x, y).tile)) continue;
      const tile_blocks::TileBlock* block = blocks.block(static_cast<std::int32_t>(t));
      if (block == nullptr || block->width < 1) continue;
      // Steps back from the neighbour to its block's origin: sub-tile 2 in a block two wide is
      // column 0, row 1, so the origin is (nx, ny - 1).
      const std::int32_t ox = nx - static_cast<std::int32_t>(n_sub % block->width);
      const std::int32_t oy = ny - static_cast<std::int32_t>(n_sub / block->width);
      const std::int32_t region = in_scratch(scratch, ox, oy) ? scratch.get(ox, oy).region : -1;
      ramp::stamp_iso_block(grid, scratch, blocks, l, ox, oy, region, std::nullopt);
    }
    return true;
  });
}

}  // namespace cliff_variants
}  // namespace map::rmg
