/*
 * Tests whether a rectangle of the grid may be carved and paints a multi-cell tile block into the
 * grid. Both work on two parallel stores: the grid holds tile, sub-tile, ramp and level, and the
 * scratch holds the region of the same cell. The test only reads, while the painting writes both
 * stores together so that later region checks see the painted cells under their new region.
 */
#include "map/rmg/ramp.h"

#include <cstdint>

#include "map/rmg/grid.h"
#include "map/rmg/tile_blocks.h"

namespace map::rmg::ramp {

namespace {

// Checked before narrowing, so a coordinate keeps its full 16-bit pattern when it is packed.
bool in_u16(std::int64_t v) { return v >= 0 && v <= 0xFFFF; }

bool corner_in_playfield(const grid::RmgGrid& grid, const playfield::PlayfieldBounds& bounds, std::int64_t x,
                         std::int64_t y) {
  if (!in_u16(x) || !in_u16(y)) return false;
  const grid::GridCell* cell = grid.get(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y));
  if (cell == nullptr) return false;
  return bounds.contains_height_aware_packed({static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)},
                                             static_cast<std::int8_t>(cell->level), cell->ramp);
}

}  // namespace

bool rect_is_carveable(const grid::RmgGrid& grid, const grid::RmgScratch& scratch,
                       const playfield::PlayfieldBounds& bounds, const area::Rect& rect, std::int32_t upper_region,
                       std::int32_t lower_region) {
  // The far corner is inclusive: x 10 with width 4 ends at 13. The sum is made in 64 bits so that
  // a rectangle near the integer limit cannot overflow.
  const std::int64_t x2 = static_cast<std::int64_t>(rect.x) + rect.width - 1;
  const std::int64_t y2 = static_cast<std::int64_t>(rect.y) + rect.height - 1;
  if (!corner_in_playfield(grid, bounds, rect.x, rect.y) || !corner_in_playfield(grid, bounds, x2, rect.y) ||
      !corner_in_playfield(grid, bounds, rect.x, y2) || !corner_in_playfield(grid, bounds, x2, y2))
    return false;
  // An empty rectangle passes, but only after its corners have; with width 0 the right-hand
  // corners lie one cell left of x.
  if (rect.width <= 0 || rect.height <= 0) return true;
  for (std::int64_t y = rect.y; y <= y2; ++y) {
    for (std::int64_t x = rect.x; x <= x2; ++x) {
      const auto cx = static_cast<std::int32_t>(x);
      const auto cy = static_cast<std::int32_t>(y);
      const grid::GridCell* cell = grid.get(cx, cy);
      // Tile 0 and kNoTile both count as clear ground. The null test must come before the scratch
      // lookup below.
      if (cell == nullptr || !(cell->tile == 0 || cell->tile == grid::kNoTile)) return false;
      const std::int32_t region = scratch.get(cx, cy).region;
      if (region != upper_region && region != lower_region) return false;
    }
  }
  return true;
}

void stamp_iso_block(grid::RmgGrid& grid, grid::RmgScratch& scratch, const tile_blocks::TileBlocks& blocks,
                     std::int32_t tile, std::int32_t x, std::int32_t y, std::int32_t region,
                     std::optional<std::uint8_t> level) {
  const tile_blocks::TileBlock* block = blocks.block(tile);
  if (block == nullptr) return;
  for (std::uint32_t r = 0; r < block->height; ++r) {
    for (std::uint32_t c = 0; c < block->width; ++c) {
      // Counts row by row over the whole block, holes included, so in a block 3 wide row 1, column
      // 2 is number 5. Skipped cells still use up their number, which keeps the sub-tile tied to
      // its place in the block.
      const std::uint64_t number = static_cast<std::uint64_t>(r) * block->width + c;
      const std::int64_t tx = static_cast<std::int64_t>(x) + c;
      const std::int64_t ty = static_cast<std::int64_t>(y) + r;
      if (tx > INT32_MAX || ty > INT32_MAX || number >= block->cells.size() || !block->cells[number]) continue;
      grid::GridCell* cell = grid.get_mut(static_cast<std::int32_t>(tx), static_cast<std::int32_t>(ty));
      if (cell == nullptr) continue;
      const tile_blocks::TileBlockCell& from = *block->cells[number];
      cell->sub_tile = static_cast<std::uint8_t>(number);
      cell->tile = static_cast<std::uint32_t>(tile);
      // A block cell at height 4 lands exactly on the given level; with level 8, a block height of
      // 2 gives 6. Without a level the ground keeps its height, while tile, ramp and region are
      // still replaced.
      if (level) cell->level = static_cast<std::uint8_t>(*level + from.level - 4);
      cell->ramp = from.ramp_type;
      scratch.get(static_cast<std::int32_t>(tx), static_cast<std::int32_t>(ty)).region = region;
    }
  }
}

}  // namespace map::rmg::ramp
