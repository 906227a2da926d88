// The rim-tile tests that find where a high bridge's run starts and ends.

#include "map/bridge_rim_tiles.h"

namespace map::bridge_rim_tiles {

namespace {

// The 1-based number of the tile inside the concrete bridge set.
std::int64_t set_number(std::int32_t base, std::int32_t tile) { return std::int64_t{tile} - base + 1; }

// The upper bound is summed in 64 bits, so a large middle cannot overflow. A middle of 5 accepts 5
// to 8.
bool middle_test(std::int64_t n, std::int32_t middle) { return n >= middle && n <= std::int64_t{middle} + 3; }

// The two numbers are alternatives, not the ends of a range.
bool pair_test(std::int64_t n, const std::array<std::int32_t, 2>& pair) { return n == pair[0] || n == pair[1]; }

// Returns a pointer into the caller's rims, or null, so the tiles must outlive its use.
const WoodBridgeRim* first_rim(const WoodBridgeRimTiles& tiles, std::int32_t tile, std::uint8_t direction) {
  for (const auto& [rim_tile, rim] : tiles.rims) {
    if (rim_tile == tile && rim.direction == direction) return &rim;
  }
  return nullptr;
}

}  // namespace

// With base 200 and top_right {3, 4}, tile 203 has number 4, so sub-tile 12 gives 4; on sub-tile 8
// the same tile is tested against top_left instead.
std::optional<std::uint8_t> HighBridgeRimTiles::start_direction(std::int32_t tile, std::uint8_t sub_tile) const {
  const std::int64_t n = set_number(base, tile);
  switch (sub_tile) {
    case 5:
      if (middle_test(n, middle[0])) return 2;
      break;
    case 7:
      if (middle_test(n, middle[1])) return 4;
      break;
    case 8:
      if (pair_test(n, top_left)) return 2;
      break;
    case 12:
      if (pair_test(n, top_right)) return 4;
      break;
    default:
      break;
  }
  return std::nullopt;
}

// Any direction other than 2 or 4 is never an end.
bool HighBridgeRimTiles::is_end(std::int32_t tile, std::uint8_t sub_tile, std::uint8_t direction) const {
  const std::int64_t n = set_number(base, tile);
  if (direction == 4) return sub_tile == 2 && (pair_test(n, bottom_left) || middle_test(n, middle[1]));
  if (direction == 2) return sub_tile == 4 && (pair_test(n, bottom_right) || middle_test(n, middle[0]));
  return false;
}

// The null and anchor tests come first in the chain because the later terms dereference both. A
// rim without an anchor cannot start a run.
bool WoodBridgeRimTiles::is_start(const resolved_terrain::terrain_cell::ResolvedTerrainCell& start,
                                  const resolved_terrain::terrain_cell::ResolvedTerrainCell& before,
                                  std::uint8_t direction) const {
  const WoodBridgeRim* rim = first_rim(*this, start.final_tile_index, direction);
  return rim != nullptr && rim->anchor_subtile && start.final_sub_tile == *rim->anchor_subtile &&
         before.final_tile_index == start.final_tile_index && before.final_sub_tile == rim->road_subtile;
}

// Requires the anchor to be absent, so for one direction a tile can serve as a start or as an end,
// not both. Only the cell past the run is examined; its sub-tile must be the rim's road cell, such
// as 4 in a 2 by 5 template.
bool WoodBridgeRimTiles::is_end(const resolved_terrain::terrain_cell::ResolvedTerrainCell& after,
                                std::uint8_t direction) const {
  const WoodBridgeRim* rim = first_rim(*this, after.final_tile_index, direction);
  return rim != nullptr && !rim->anchor_subtile && after.final_sub_tile == rim->road_subtile;
}

}  // namespace map::bridge_rim_tiles
