#pragma once

// The records and small tools shared by region connection, the ramp carver
// and the low bridge decks: the height-aware playfield test, the attempt
// leniency, a coin draw and the test of which ways a border cell's region
// extends.

#include <cstdint>
#include <optional>

#include "map/playfield.h"
#include "map/rmg/forward.h"

namespace map::rmg::connector {

struct CarveContext {
  grid::RmgGrid& grid;
  grid::RmgScratch& scratch;
  const tiles::TileIds& tiles;
  const tile_blocks::TileBlocks& tile_blocks;
  rng::RmgRng& rng;
  playfield::PlayfieldBounds bounds;
  std::uint8_t urban_flag = 0;
};

struct RampRequest {
  std::int32_t upper_region = 0;
  std::int32_t lower_region = 0;
  std::uint8_t upper_level = 0;
  std::uint8_t lower_level = 0;
  friend bool operator==(const RampRequest&, const RampRequest&) = default;
};

// The cell (the dummy off the map) inside the playfield at its height.
bool in_playfield_at_level(CarveContext& context, std::int32_t x, std::int32_t y);
// Attempt i's leniency, i x 0.01 as a single (its bits).
std::uint32_t leniency(std::int32_t attempt);
// 0 or 1 from one raw word (or more, never in practice).
std::int32_t jitter(rng::RmgRng& rng);
// The eight 5 x 5 blocks around (x, y) that hold enough cells of the region,
// as ring-mask bits; nothing when the centre block itself falls short.
std::optional<std::uint8_t> ring_orientation_mask(const grid::RmgScratch& scratch, std::int32_t x, std::int32_t y,
                                                  std::int32_t region, std::uint32_t leniency_bits);

}  // namespace map::rmg::connector
