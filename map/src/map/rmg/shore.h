#pragma once

// Shore pieces where water meets land: land cells no piece can cover are
// eroded, one-cell water notches dried up, and then every land cell touching
// water receives a piece of the theater's 42 shore tiles, written as a whole
// tile block. The same pass tests a fresh water body in trial mode.

#include <cstdint>
#include <utility>

#include "map/rmg/forward.h"

namespace map::rmg::shore {

inline constexpr std::int32_t kShorePieces = 42;

struct ShoreContext {
  grid::RmgGrid& grid;
  grid::RmgScratch& scratch;
  const tiles::TileIds& tiles;
  const tile_blocks::TileBlocks& tile_blocks;
  rng::RmgRng& rng;
};

// The water side of a piece (N 0 .. NW 7), its shape group and the offset
// from the choosing cell to the block's top-left cell.
struct ShorePiece {
  std::uint8_t facing = 0;
  std::uint8_t group = 0;
  std::int8_t dx = 0;
  std::int8_t dy = 0;
};
const ShorePiece& piece(std::int32_t index);

enum class MaskMode : std::uint8_t { Clear = 0, NotWater = 1, Any = 2 };

// Neighbour bits NE 0x01 clockwise to N 0x80. Around land a bit means a
// water neighbour in the map; around water, water or outside the map. 0
// outside the map, for a cell the mode refuses or whose flag is clear; a
// cached mask is returned as it is.
std::int32_t compute_mask(const ShoreContext& ctx, std::int32_t x, std::int32_t y, MaskMode mode);

// The land cells in a straight line from (x, y) along `along` that have
// water on `side` (directions N 0 .. NW 7).
std::int32_t run_length(const grid::RmgGrid& grid, const tiles::TileIds& tiles, std::int32_t x, std::int32_t y,
                        std::int32_t along, std::int32_t side);

// Erodes (x, y) to water when no shore piece can cover it, spreading to its
// neighbours; false when an existing land mass (trial off) would have to give
// way at the starting cell.
bool erode(const ShoreContext& ctx, std::int32_t x, std::int32_t y, std::int32_t id, bool trial);

struct PlaceRequest {
  std::int32_t x = 0;  // the block's top-left cell
  std::int32_t y = 0;
  std::int32_t replace_low = 0;  // existing tiles in this range may be overwritten
  std::int32_t replace_high = 0;
  std::int32_t tile = 0;
  std::int32_t owner = 0;  // the region written to claimed cells
  std::uint8_t level = 0;
  bool trial = false;
};

struct PlaceResult {
  bool done = false;  // the whole block was written
  bool ok = true;     // false: a conflict, the placement failed
  friend bool operator==(const PlaceResult&, const PlaceResult&) = default;
};

// Writes one tile block; a return in the middle leaves the cells already
// written. A tile without a block writes nothing and is no conflict.
PlaceResult place_block(grid::RmgGrid& grid, grid::RmgScratch& scratch, const tiles::TileIds& tiles,
                        const tile_blocks::TileBlocks& tile_blocks, const PlaceRequest& request);

// Erosion, notch removal and the two placement passes; false at the first
// refused erosion or failed placement (earlier changes stay).
bool run(const ShoreContext& ctx, std::int32_t id, bool trial);

}  // namespace map::rmg::shore
