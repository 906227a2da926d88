/*
 * Turns the boundary between water and land into shore tiles, in an order that matters. run first
 * forgets the cached masks, then lets erode widen the water, dries some corner cells, and only
 * then picks pieces from the neighbour masks and writes them through place_block. The masks sit in
 * the scratch grid and describe water alone, so a step that adds or removes water must reset the
 * entries around it before they are read again. The placement passes can keep using them because
 * they overwrite clear or shore tiles, not water.
 */
#include "map/rmg/shore.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <vector>

#include "map/rmg/grid.h"
#include "map/rmg/rng.h"
#include "map/rmg/tile_blocks.h"
#include "map/rmg/tiles.h"
#include "map/rmg/water_context.h"
#include "map/theater_general.h"
#include "util/panic.h"

namespace map::rmg::shore {
namespace {

// y grows to the south. erode depends on NW being the last entry: it visits entries 0 to 6 as
// nested calls and then moves on to NW within the same frame.
constexpr std::array<std::pair<std::int32_t, std::int32_t>, 8> kDirections{
    {{0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}}};
// Mask bit order: NE, E, SE, S, SW, W, NW, N.
constexpr std::array<std::pair<std::int32_t, std::int32_t>, 8> kMaskNeighbours{
    {{1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}}};

// Indexes into kDirections, not mask bits. The mask starts one step later, so direction d is bit
// (d + 7) % 8: E is direction 2 but bit 1 (0x02), and N is direction 0 but bit 7 (0x80).
constexpr std::int32_t kN = 0, kE = 2, kS = 4, kW = 6;

// Indices of one row share facing, group and offset, which lets run choose among them at random:
// 8, 9 and 10 all face E (2) and start one cell west of the choosing cell.
constexpr std::array<ShorePiece, kShorePieces> kPieces = [] {
  std::array<ShorePiece, kShorePieces> t{};
  struct Row {
    std::int32_t first, last;
    std::uint8_t facing, group;
    std::int8_t dx, dy;
  };
  constexpr Row rows[] = {
      {0, 2, 4, 0, 0, -1},     {3, 3, 4, 1, 0, -1},    {4, 4, 4, 2, 0, -2},   {5, 5, 4, 3, -1, -2},
      {6, 7, 3, 4, -1, -1},    {8, 10, 2, 5, -1, 0},   {11, 11, 2, 6, -1, 0}, {12, 12, 2, 7, -2, -1},
      {13, 13, 2, 8, -2, 0},   {14, 15, 1, 9, -1, 0},  {16, 18, 0, 10, 0, 0}, {19, 19, 0, 11, 0, 0},
      {20, 20, 0, 12, 0, 0},   {21, 21, 0, 13, -1, 0}, {22, 23, 7, 14, 0, 0}, {24, 26, 6, 15, 0, 0},
      {27, 27, 6, 16, 0, 0},   {28, 28, 6, 17, 0, -1}, {29, 29, 6, 18, 0, 0}, {30, 31, 5, 19, 0, -1},
      {32, 33, 3, 20, -1, -1}, {34, 35, 1, 21, -1, 0}, {36, 37, 7, 22, 0, 0}, {38, 39, 5, 23, 0, -1},
      {40, 40, 4, 24, 0, 0},   {41, 41, 4, 25, 0, 0}};
  for (const auto& r : rows)
    for (std::int32_t i = r.first; i <= r.last; ++i) t[i] = {r.facing, r.group, r.dx, r.dy};
  return t;
}();

bool is_water(const tiles::TileIds& tiles, std::uint32_t tile) {
  // The set is fourteen consecutive tiles: with water_base 100 it is 100 to 113.
  const auto t = static_cast<std::int64_t>(tile);
  return tiles.water_base != tiles::kNoSet && tiles.water_base <= t && t < tiles.water_base + 14;
}
bool is_clear(std::uint32_t tile) { return tile == 0 || tile == 0xFFFF; }
bool is_shore(const tiles::TileIds& tiles, std::int64_t tile) {
  return tile - tiles.shore >= 0 && tile - tiles.shore <= kShorePieces - 1;
}

bool in_scratch(const grid::RmgScratch& scratch, std::int32_t x, std::int32_t y) {
  const auto side = static_cast<std::int64_t>(scratch.side());
  return grid::in_diamond(x, y, scratch.map_width(), scratch.diamond_limit()) && x >= 0 && y >= 0 && x < side &&
         y < side;
}

// The grid-order index of (x, y) for the mask cache, or -1 outside it.
std::int64_t cache_index(const ShoreContext& ctx, std::int32_t x, std::int32_t y) {
  if (!ctx.grid.contains(x, y) || !in_scratch(ctx.scratch, x, y)) return -1;
  // The diagonal x + y selects the row and x the place in it: with side 100, (3, 4) is at 703. The
  // index is used for the masks, the flags and the grid's own cells, so all three must keep this
  // order.
  const auto at = static_cast<std::int64_t>(x + y) * static_cast<std::int64_t>(ctx.grid.side()) + x;
  if (at >= static_cast<std::int64_t>(ctx.scratch.cell_masks.size()) ||
      at >= static_cast<std::int64_t>(ctx.scratch.cell_flags.size()))
    return -1;
  return at;
}

void set_cache(const ShoreContext& ctx, std::int32_t x, std::int32_t y, std::int32_t value) {
  const auto at = cache_index(ctx, x, y);
  if (at >= 0) ctx.scratch.cell_masks[static_cast<std::size_t>(at)] = value;
}

std::int32_t fresh_mask(const ShoreContext& ctx, std::int32_t x, std::int32_t y, bool water) {
  std::int32_t m = 0;
  const grid::RmgGrid& g = ctx.grid;
  // With the four diagonal neighbours in the map all eight are (the map is
  // convex): read them by their fixed offsets in grid order.
  if (g.contains(x - 1, y - 1) && g.contains(x + 1, y - 1) && g.contains(x - 1, y + 1) && g.contains(x + 1, y + 1)) {
    const auto side = static_cast<std::int64_t>(g.side());
    const std::int64_t at = static_cast<std::int64_t>(x + y) * side + x;
    const auto& cells = g.cells();
    for (std::size_t b = 0; b < 8; ++b) {
      const auto [dx, dy] = kMaskNeighbours[b];
      // A step in y moves by a whole side, a step in x by a side plus one. With side 100, NE is at
      // +1, S at +100 and SE at +201.
      const auto i = static_cast<std::size_t>(at + (dx + dy) * side + dx);
      if (is_water(ctx.tiles, cells[i].tile)) m |= 1 << b;
    }
    return m;
  }
  for (std::size_t b = 0; b < 8; ++b) {
    const auto [dx, dy] = kMaskNeighbours[b];
    const grid::GridCell* n = ctx.grid.get(x + dx, y + dy);
    const bool set =
        water ? (n == nullptr || is_water(ctx.tiles, n->tile)) : (n != nullptr && is_water(ctx.tiles, n->tile));
    if (set) m |= 1 << b;
  }
  return m;
}

// Keeps the cell's level and touches no cached mask; erode resets each neighbour's mask just
// before visiting it.
void make_water(const ShoreContext& ctx, std::int32_t x, std::int32_t y, std::int32_t region) {
  grid::GridCell* cell = ctx.grid.get_mut(x, y);
  if (cell == nullptr) util::invariant_failed("erode only reaches existing cells");
  cell->tile = static_cast<std::uint32_t>(ctx.tiles.water_base);
  cell->sub_tile = 0;
  ctx.scratch.get(x, y).region = region;
}

// Whether no shore piece covers the clear cell (x, y) of mask m.
bool is_bad(const ShoreContext& ctx, std::int32_t x, std::int32_t y, std::int32_t m) {
  const auto has = [](std::int32_t mask, std::int32_t bits) { return (mask & bits) == bits; };
  const auto mask0 = [&](std::int32_t px, std::int32_t py) { return compute_mask(ctx, px, py, MaskMode::Clear); };
  // Water on two adjacent sides needs water on at least one of the diagonals flanking that corner.
  // For N and W (0xA0) these are NE and SW (0x11), so 0xA0 alone is bad while 0xA1 passes this
  // step. Masks 11 (NE, E, S) and 26 (E, S, SW) would pass that rule and are refused by name.
  bool f = !has(m, 0xA0) ? (m == 11 || m == 26) : ((m & 0x11) == 0 || m == 26);
  if (has(m, 0x82)) f = f || (m & 0x44) == 0;
  if (has(m, 0x0A)) f = f || (m & 0x11) == 0;
  if (has(m, 0x28)) f = f || (m & 0x44) == 0;
  // Land with water on opposite sides is bad up to three cells wide. For water to the west, the
  // cells one and two steps east are asked for water on their own east side. A cell that is no
  // longer clear answers 0 and does not count.
  if (!f && (m & 0x20) != 0) {
    if ((mask0(x + 1, y) & 0x02) != 0) return true;
    f = (mask0(x + 2, y) & 0x02) != 0;
  }
  if (!f && (m & 0x02) != 0) {
    if ((mask0(x - 1, y) & 0x20) != 0) return true;
    f = (mask0(x - 2, y) & 0x20) != 0;
  }
  if (!f && (m & 0x08) != 0) {
    if ((mask0(x, y - 1) & 0x80) != 0) return true;
    f = (mask0(x, y - 2) & 0x80) != 0;
  }
  if (!f && (m & 0x80) != 0) {
    if ((mask0(x, y + 1) & 0x08) != 0) return true;
    f = (mask0(x, y + 2) & 0x08) != 0;
  }
  return f || has(m, 0x88) || has(m, 0x22);
}

}  // namespace

// An index outside 0 to 41 throws instead of reading past the table.
const ShorePiece& piece(std::int32_t index) { return kPieces.at(static_cast<std::size_t>(index)); }

std::int32_t compute_mask(const ShoreContext& ctx, std::int32_t x, std::int32_t y, MaskMode mode) {
  const auto at = cache_index(ctx, x, y);
  if (at < 0) return 0;
  const std::uint32_t tile = ctx.grid.cells()[static_cast<std::size_t>(at)].tile;  // the cache shares grid order
  const bool water = is_water(ctx.tiles, tile);
  // The mode is tested before the cache because stored masks are computed under Any and know
  // nothing of the caller's mode.
  if (mode == MaskMode::Clear && !is_clear(tile)) return 0;
  if (mode == MaskMode::NotWater && water) return 0;
  if ((ctx.scratch.cell_flags[static_cast<std::size_t>(at)] & 1) == 0) return 0;
  const std::int32_t cached = ctx.scratch.cell_masks[static_cast<std::size_t>(at)];
  if (cached >= 0) return cached;
  // The result is not stored here; erode and run do that through set_cache.
  return fresh_mask(ctx, x, y, water);
}

std::int32_t run_length(const grid::RmgGrid& grid, const tiles::TileIds& tiles, std::int32_t x, std::int32_t y,
                        std::int32_t along, std::int32_t side) {
  auto& g = const_cast<grid::RmgGrid&>(grid);  // cell_native only reads here
  const auto [ax, ay] = kDirections.at(static_cast<std::size_t>(along));
  const auto [sx, sy] = kDirections.at(static_cast<std::size_t>(side));
  // The starting cell is counted unchecked, so the result is at least 1. Only cells ahead count,
  // which is why the value falls by one with each step along the same edge.
  std::int32_t count = 1;
  if (tiles.water_base == tiles::kNoSet) return count;
  for (std::int32_t k = 1;; ++k) {
    const std::int32_t px = x + k * ax;
    const std::int32_t py = y + k * ay;
    if (is_water(tiles, g.cell_native(px, py).tile)) break;
    if (!is_water(tiles, g.cell_native(px + sx, py + sy).tile)) break;
    ++count;
  }
  return count;
}

bool erode(const ShoreContext& ctx, std::int32_t x, std::int32_t y, std::int32_t id, bool trial) {
  // The recursion over the neighbours, kept on an explicit stack: each frame
  // is one call (its start cell, its current cell and the next neighbour).
  struct Frame {
    std::int32_t start_x, start_y, x, y;
    std::int32_t next;  // -1: at the call's first step
  };
  // Most cells end at their first step: no stack for them.
  if (in_scratch(ctx.scratch, x, y)) set_cache(ctx, x, y, compute_mask(ctx, x, y, MaskMode::Any));
  const std::int32_t first = compute_mask(ctx, x, y, MaskMode::Clear);
  if (first == 0 || !is_bad(ctx, x, y, first)) return true;
  std::vector<Frame> stack{{x, y, x, y, -1}};
  bool result = true;
  // Only the outermost call's value becomes the result; a refusal further out in the spread ends
  // that branch and is otherwise ignored. The frame reference f is invalid after this, so callers
  // continue at once.
  const auto finish = [&](bool value) {
    stack.pop_back();
    if (stack.empty()) result = value;
  };
  while (!stack.empty()) {
    Frame& f = stack.back();
    if (f.next < 0) {
      if (in_scratch(ctx.scratch, f.x, f.y)) set_cache(ctx, f.x, f.y, compute_mask(ctx, f.x, f.y, MaskMode::Any));
      const std::int32_t m = compute_mask(ctx, f.x, f.y, MaskMode::Clear);
      if (m == 0 || !is_bad(ctx, f.x, f.y, m)) {
        finish(true);
        continue;
      }
      const std::int32_t region = ctx.scratch.get(f.x, f.y).region;
      // The cell belongs to another region. A real run leaves it as land and reports failure only
      // if the frame has not moved from its start; a trial floods it all the same and marks it 0.
      if (region >= 1 && region != id) {
        if (!trial) {
          finish(!(f.x == f.start_x && f.y == f.start_y));
          continue;
        }
        make_water(ctx, f.x, f.y, 0);
      } else {
        // A cell turned to water has no Clear mask any more, so it cannot erode a second time and
        // the spread comes to an end.
        make_water(ctx, f.x, f.y, trial ? 0 : id);
      }
      f.next = 0;
    }
    if (f.next < 7) {
      const auto [dx, dy] = kDirections[static_cast<std::size_t>(f.next)];
      // The counter must advance before the push, since push_back may move the frames and leave f
      // dangling.
      ++f.next;
      const std::int32_t nx = f.x + dx;
      const std::int32_t ny = f.y + dy;
      if (in_scratch(ctx.scratch, nx, ny)) {
        // This cell has just become water, so the neighbour's stored mask is out of date and has
        // to be computed anew at its first step.
        set_cache(ctx, nx, ny, -1);
        stack.push_back({nx, ny, nx, ny, -1});
      }
      continue;
    }
    const std::int32_t nx = f.x - 1;
    const std::int32_t ny = f.y - 1;
    if (!in_scratch(ctx.scratch, nx, ny)) {
      finish(true);
      continue;
    }
    // The last direction reuses the frame instead of pushing one, so a long diagonal does not
    // deepen the stack. start_x and start_y stay as they were, which is how a later refusal knows
    // the frame has moved.
    set_cache(ctx, nx, ny, -1);
    f.x = nx;
    f.y = ny;
    f.next = -1;
  }
  return result;
}

PlaceResult place_block(grid::RmgGrid& grid, grid::RmgScratch& scratch, const tiles::TileIds& tiles,
                        const tile_blocks::TileBlocks& tile_blocks, const PlaceRequest& request) {
  const tile_blocks::TileBlock* block = tile_blocks.block(request.tile);
  if (block == nullptr) return {false, true};
  const std::int32_t p = request.trial ? 0 : request.owner;
  const bool tile_is_shore = is_shore(tiles, request.tile);
  for (std::uint32_t i = 0; i < block->height; ++i) {
    for (std::uint32_t j = 0; j < block->width; ++j) {
      const std::size_t k = static_cast<std::size_t>(i) * block->width + j;
      const auto cx = static_cast<std::int16_t>(request.x + static_cast<std::int32_t>(j));
      const auto cy = static_cast<std::int16_t>(request.y + static_cast<std::int32_t>(i));
      if (!in_scratch(scratch, cx, cy) || k >= block->cells.size() || !block->cells[k]) continue;
      grid::GridCell& cell = grid.cell_native(cx, cy);
      const std::int64_t l = cell.tile;
      const std::uint8_t m = cell.sub_tile;
      std::int32_t& region = scratch.get(cx, cy).region;
      // In a trial o and p are both 0, so ownership is ignored, the first branch is taken for each
      // cell and no region is written.
      const std::int32_t o = request.trial ? 0 : region;
      bool write = false;
      if (o == p) {
        const bool l_shore = is_shore(tiles, l);
        if (tile_is_shore && l_shore) {
          // Facings lie on a circle of eight, so a difference of 3 to 5 means the two pieces face
          // nearly opposite ways and cannot share a cell. NW (7) against E (2) gives 5, three
          // steps apart, and fails; NW against NE (1) gives 6, two steps apart, and passes.
          const int diff = std::abs(static_cast<int>(piece(static_cast<std::int32_t>(l - tiles.shore)).facing) -
                                    static_cast<int>(piece(request.tile - tiles.shore).facing));
          if (diff >= 3 && diff <= 5) return {false, false};
        }
        // A tile that is neither clear nor in the caller's range stops the block. That is a
        // conflict only for a shore tile under a bridge ramp tile, or for special terrain under a
        // shore piece; otherwise the block just ends early with ok still true.
        if (!is_clear(static_cast<std::uint32_t>(l)) && (l < request.replace_low || l > request.replace_high)) {
          if (l_shore && tiles.cliffs.is_on_bridge_ramp_tile(request.tile, static_cast<std::int32_t>(k)))
            return {false, false};
          if (!tile_is_shore) return {false, true};
          return {false, !tiles.cliffs.is_special_terrain_tile(static_cast<std::int32_t>(l), m)};
        }
        write = true;
      } else if (is_clear(static_cast<std::uint32_t>(l))) {
        // Clear land of another region is claimed along with the tile.
        region = p;
        write = true;
      } else if (p != -1 && o >= 1) {
        if (!(is_shore(tiles, l) && tile_is_shore)) return {false, false};
        // Two regions may meet at a shore if the piece already there has the same group; the
        // remaining cells are then not written.
        const bool g =
            piece(static_cast<std::int32_t>(l - tiles.shore)).group == piece(request.tile - tiles.shore).group;
        return {g, g};
      } else if (p != -1) {
        // With p at -1 neither of these branches applies: the foreign cell is kept and the loop
        // goes on to the next one.
        return {false, false};
      }
      if (write) {
        cell.tile = static_cast<std::uint32_t>(request.tile);
        cell.sub_tile = static_cast<std::uint8_t>(k);
        cell.level = static_cast<std::uint8_t>(request.level + block->cells[k]->level);
      }
    }
  }
  return {true, true};
}

bool run(const ShoreContext& ctx, std::int32_t id, bool trial) {
  std::fill(ctx.scratch.cell_masks.begin(), ctx.scratch.cell_masks.end(), -1);
  const std::int32_t mw = ctx.grid.map_width();
  // The diamond limit is the width plus twice the height: width 50 and limit 170 give height 60.
  const std::int32_t mh = (ctx.grid.diamond_limit() - mw) / 2;
  std::vector<std::pair<std::int32_t, std::int32_t>> cells;
  water_context::for_each_cell(mw, mh, [&](std::int32_t x, std::int32_t y) {
    if (ctx.grid.contains(x, y)) cells.emplace_back(x, y);
  });
  for (const auto& [x, y] : cells)
    if (!erode(ctx, x, y, id, trial)) return false;

  if (ctx.tiles.water_base != tiles::kNoSet) {
    for (const auto& [x, y] : cells) {
      grid::GridCell* cell = ctx.grid.get_mut(x, y);
      if (cell == nullptr) util::invariant_failed("cleanup only reaches existing cells");
      const auto t = static_cast<std::int64_t>(cell->tile);
      // Narrower than is_water: the last two of its fourteen tiles are not dried.
      if (t < ctx.tiles.water_base || t >= ctx.tiles.water_base + 12) continue;
      const std::int32_t m = compute_mask(ctx, x, y, MaskMode::Any);
      // Each of these masks has water on two adjacent sides and on both diagonals flanking them,
      // and land on the other two sides and the corner between those. 27 is NE, E, S and SW; 31
      // adds SE.
      if (m != 27 && m != 31 && m != 108 && m != 124 && m != 177 && m != 198 && m != 199 && m != 241) continue;
      cell->tile = 0xFFFF;
      cell->sub_tile = 0;
      if (trial) ctx.scratch.get(x, y).region = id;
      for (const auto& [dx, dy] : kDirections) {
        if (!in_scratch(ctx.scratch, x + dx, y + dy)) continue;
        // The reset has to come first, because compute_mask would otherwise hand back the old
        // cached value.
        set_cache(ctx, x + dx, y + dy, -1);
        set_cache(ctx, x + dx, y + dy, compute_mask(ctx, x + dx, y + dy, MaskMode::Any));
      }
    }
  }

  const auto place = [&](std::int32_t x, std::int32_t y, std::int32_t p, bool inner) {
    const grid::GridCell* cell = ctx.grid.get(x, y);
    if (cell == nullptr) util::invariant_failed("select only reaches existing cells");
    const ShorePiece& s = piece(p);
    const PlaceRequest request{x + s.dx,
                               y + s.dy,
                               inner ? ctx.tiles.shore : 0,
                               inner ? ctx.tiles.shore + kShorePieces - 1 : 0,
                               ctx.tiles.shore + p,
                               id,
                               cell->level,
                               trial};
    // Only ok counts, so a block that ended early without a conflict does not fail the run.
    return place_block(ctx.grid, ctx.scratch, ctx.tiles, ctx.tile_blocks, request).ok;
  };

  for (const auto& [x, y] : cells) {
    // Drawn before the mask is tested, so skipped cells use up a number too. Moving it below the
    // test would shift the random sequence for everything after it.
    const std::int32_t j = ctx.rng.uniform(0, 5);
    const std::int32_t m = compute_mask(ctx, x, y, MaskMode::Clear);
    if (m == 0) continue;
    std::int32_t p = 0;
    if ((m & 0x02) != 0) {
      const std::int32_t r = run_length(ctx.grid, ctx.tiles, x, y, kS, kE);
      // Pieces 8 to 10 need the edge to go on southward (SE wet, S and SW dry) and, unless N is
      // wet, an even number of cells left. With mask 7 and three cells left, r = 3 gives piece 11;
      // the next cell has r = 2 and j = 4 gives 9. The other three sides follow the same pattern.
      p = ((m & 0x1C) != 0x04 || ((m & 0x80) == 0 && r % 2 == 1)) ? 11 : 8 + j % 3;
    } else if ((m & 0x20) != 0) {
      const std::int32_t r = run_length(ctx.grid, ctx.tiles, x, y, kS, kW);
      p = ((m & 0x1C) != 0x10 || ((m & 0x80) == 0 && r % 2 == 1)) ? 27 : 24 + j % 3;
    } else if ((m & 0x08) != 0) {
      const std::int32_t r = run_length(ctx.grid, ctx.tiles, x, y, kE, kS);
      p = ((m & 0x05) != 0x04 || r % 2 == 1) ? 3 : j % 3;
    } else if ((m & 0x80) != 0) {
      const std::int32_t r = run_length(ctx.grid, ctx.tiles, x, y, kE, kN);
      p = ((m & 0x05) != 0x01 || r % 2 == 1) ? 19 : 16 + j % 3;
    } else if ((m & 0x01) != 0) {
      // From here on no side is wet, only diagonals, and the first match decides.
      p = 34 + (j & 1);
    } else if ((m & 0x04) != 0) {
      p = 32 + (j & 1);
    } else if ((m & 0x10) != 0) {
      p = 38 + (j & 1);
    } else {
      p = 36 + (j & 1);
    }
    if (!place(x, y, p, false)) return false;
  }

  for (const auto& [x, y] : cells) {
    const std::int32_t j = ctx.rng.uniform(0, 5);
    // NotWater also admits the shore tiles just laid, so cells with two adjacent wet sides can
    // trade their straight piece for a corner one.
    const std::int32_t m = compute_mask(ctx, x, y, MaskMode::NotWater);
    if (m == 0) continue;
    const auto has = [m](std::int32_t bits) { return (m & bits) == bits; };
    std::int32_t p = 0;
    if (has(0xA0)) {
      // Both flanking diagonals wet gives the full corner, one wet gives a one-sided piece: mask
      // 241 has NE and SW and gets 22 or 23, while 0xA1 has only NE and gets 20.
      p = has(0x11) ? 22 + (j & 1) : (has(0x01) ? 20 : 29);
    } else if (has(0x82)) {
      p = has(0x44) ? 14 + (j & 1) : (has(0x04) ? 13 : 21);
    } else if (has(0x0A)) {
      p = has(0x11) ? 6 + (j & 1) : (has(0x01) ? 12 : 5);
    } else if (has(0x28)) {
      p = has(0x44) ? 30 + (j & 1) : (has(0x04) ? 4 : 28);
    } else {
      // Without two adjacent wet sides the first pass's piece stays.
      continue;
    }
    if (!place(x, y, p, true)) return false;
  }
  return true;
}

}  // namespace map::rmg::shore
